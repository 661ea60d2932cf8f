// The page side of the page API. It runs in every frame of a browser window before the page's
// own scripts and defines `hxapi`. Frames the engine gives no user scripts (a frame created by
// script and left at about:blank or filled with document.write) get the same from their parent.
//
// A call travels by the first road the engine allows where it is made:
//   1. the window's prompt channel carrying the bridge's marker: every frame that may open
//      dialogs, synchronous and forwarded calls alike (the main frame's forwarded calls in
//      batches);
//   2. a synchronous request to the bridge scheme: frames without dialogs (sandboxed ones);
//   3. a keepalive request to the bridge's beacon address, which the browser reads and blocks:
//      a page that is leaving (no dialogs, no synchronous requests). Calls are sent in batches;
//      their replies may find the page gone, and a synchronous call made here returns "".
//
// The page's own alert, confirm and prompt become synchronous requests that the browser answers
// when its box closes, so that a page in a dialog blocks only itself. The main frame reports its
// window name when it starts and whenever the name changes.
(function () {
  'use strict';
  var TOKEN = '@@TOKEN@@';
  var MARKER = '\u0001hxapi\u0001';
  var CALLS = 'hxbridge://call/' + TOKEN + '?';
  var DIALOGS = 'hxbridge://dialog/' + TOKEN + '?';
  var BEACON = 'https://hxapi.invalid/' + TOKEN + '?';
  // Longest request address the fallback roads send (the engine refuses addresses over 2 MB).
  var LIMIT = 2000000;
  // Forwarded calls of the main frame go over together, up to so many or so much text.
  var BATCH_CALLS = 256;
  var BATCH_TEXT = 1 << 20;
  // The main frame's sending of its waiting calls, for the window's other frames.
  var FLUSH = '\u0001hxapi\u0001' + TOKEN;

  // Built-ins taken before any page script can replace them; nothing below calls a method that
  // a page could have replaced.
  var apply = Reflect.apply;
  var defineProperty = Object.defineProperty;
  var getDescriptor = Object.getOwnPropertyDescriptor;
  var freeze = Object.freeze;
  var hasOwn = Object.prototype.hasOwnProperty;
  var slice = Array.prototype.slice;
  var toText = String;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var encode = encodeURIComponent;
  var then = Promise.prototype.then;
  var later = queueMicrotask;
  function ignore() {}

  var NO_DATA = { exitApp: 1, getDeviceStr: 1, getDeviceId: 1, getHXDeviceId: 1 };
  var NO_RESULT = { apiVersion: 1, sayHelloword: 1 };
  var ORDER = ['test', 'apiVersion', 'sayHelloword', 'exitApp', 'setItem', 'getItem', 'rmItem',
    'existItem', 'getDeviceStr', 'getDeviceId', 'getHXDeviceId', 'getHXDeviceInfo', 'execScript',
    'MD5', 'MD5Sync', 'fileCache', 'fileIsCached', 'localFileIsExists', 'fileSaveAs', 'openFile',
    'showDocBrowser', 'afterGetFileUrl', 'localFileIsExistsSync', 'setItemSync', 'getItemSync',
    'rmItemSync', 'existItemSync'];
  var SYNC = { MD5Sync: 1, localFileIsExistsSync: 1, setItemSync: 1, getItemSync: 1,
    rmItemSync: 1, existItemSync: 1 };

  function textOf(data) {
    return (data === undefined || data === null) ? '' : toText(data);
  }

  // Installs the page API, the dialogs and the frame watch into one window (once).
  function install(win) {
    if (apply(hasOwn, win, ['hxapi'])) {
      return;
    }
    var isTop = win === win.top;
    var nativePrompt = win.prompt;
    var Request = win.XMLHttpRequest;
    var requestOpen = Request.prototype.open;
    var requestSend = Request.prototype.send;
    var responseText = getDescriptor(Request.prototype, 'responseText').get;
    var requestStatus = getDescriptor(Request.prototype, 'status').get;
    var fetchFn = win.fetch;

    // Road 1: null when the engine shows no dialogs here.
    function byPrompt(name, text) {
      return apply(nativePrompt, win, [MARKER + name, text]);
    }
    // Road 2: undefined when the engine refuses the request here.
    function byRequest(base, packet) {
      var address = base + encode(stringify(packet));
      if (address.length > LIMIT) {
        return undefined;
      }
      try {
        var request = new Request();
        apply(requestOpen, request, ['GET', address, false]);
        apply(requestSend, request, []);
        return apply(requestStatus, request, []) === 200 ? apply(responseText, request, []) :
          undefined;
      } catch (e) {
        return undefined;
      }
    }
    // Road 3: calls wait for the end of the current script, then leave in as few requests as
    // the address limit allows, in order.
    var leaving = [];
    function sendLeaving(calls) {
      var address = BEACON + encode(stringify(calls));
      if (address.length > LIMIT && calls.length > 1) {
        var half = calls.length >> 1;
        sendLeaving(apply(slice, calls, [0, half]));
        sendLeaving(apply(slice, calls, [half]));
        return;
      }
      try {
        var sent = apply(fetchFn, win, [address, {
          keepalive: true, mode: 'no-cors', cache: 'no-store', credentials: 'omit'
        }]);
        apply(then, sent, [ignore, ignore]);
      } catch (e) {
        // Nothing is left to carry the calls.
      }
    }
    function flushLeaving() {
      if (leaving.length) {
        var calls = leaving;
        leaving = [];
        sendLeaving(calls);
      }
    }
    function leave(name, text) {
      leaving[leaving.length] = [name, text];
      if (leaving.length === 1) {
        later(flushLeaving);
      }
    }

    var reportName = ignore;
    function send(name, text) {
      reportName();
      var reply = byPrompt(name, text);
      if (reply === null) {
        reply = byRequest(CALLS, [name, text]);
        if (reply === undefined) {
          leave(name, text);
          reply = '';
        }
      }
      return reply;
    }

    // Forwarded calls of the main frame wait for the end of the current script and go over
    // together. Every other call of the window first sends those, so that the browser gets the
    // window's calls in the order they were made.
    var queue = [];
    var queued = 0;
    function sendQueue() {
      if (!queue.length) {
        return;
      }
      var calls = queue;
      queue = [];
      queued = 0;
      reportName();
      if (byPrompt('.batch', stringify(calls)) === null) {
        for (var n = 0; n < calls.length; n++) {
          send(calls[n][0], calls[n][1]);
        }
      }
    }
    function sendEarlierCalls() {
      if (isTop) {
        sendQueue();
        return;
      }
      try {
        var topSend = win.top[FLUSH];
        if (typeof topSend === 'function') {
          topSend();
        }
      } catch (e) {
        // A top frame of another kind has no queue.
      }
    }
    if (isTop) {
      defineProperty(win, FLUSH, { value: function () { sendQueue(); } });
    }
    function forward(name, text) {
      if (!isTop) {
        sendEarlierCalls();
        send(name, text);
        return '';
      }
      queue[queue.length] = [name, text];
      queued += text.length;
      if (queue.length === 1) {
        later(sendQueue);
      } else if (queue.length >= BATCH_CALLS || queued >= BATCH_TEXT) {
        sendQueue();
      }
      return '';
    }
    function call(name, text) {
      sendEarlierCalls();
      return send(name, text);
    }

    var api = {};
    for (var i = 0; i < ORDER.length; i++) {
      (function (name) {
        var fn;
        if (name === 'test') {
          fn = function () { return '222'; };
        } else if (NO_RESULT[name]) {
          fn = function (data) { forward(name, textOf(data)); };
        } else if (NO_DATA[name]) {
          fn = function () { return forward(name, ''); };
        } else if (SYNC[name]) {
          fn = function (data) { return call(name, textOf(data)); };
        } else {
          fn = function (data) { return forward(name, textOf(data)); };
        }
        api[name] = fn;
      })(ORDER[i]);
    }
    freeze(api);
    defineProperty(win, 'hxapi', { value: api, enumerable: true });

    if (isTop) {
      // The browser keeps every window's name: it learns it here and from every change.
      var nameProperty = getDescriptor(win, 'name');
      var reported = null;
      var changed = true;
      reportName = function () {
        if (!changed) {
          return;
        }
        changed = false;
        var name = apply(nameProperty.get, win, []);
        if (name !== reported) {
          reported = name;
          send('.name', name);
        }
      };
      try {
        defineProperty(win, 'name', {
          get: nameProperty.get,
          set: function (value) {
            apply(nameProperty.set, win, [value]);
            if (!changed) {
              changed = true;
              later(reportName);
            }
          },
          enumerable: nameProperty.enumerable,
          configurable: false
        });
      } catch (e) {
        // The name stays the engine's own; the start report still holds.
      }
      reportName();
    }

    // The page's own dialogs: the same texts and results, without blocking other windows.
    function dialog(kind, message, value) {
      sendEarlierCalls();
      reportName();
      if (byPrompt('.dialog', '') === null) {
        return null;  // the engine shows no dialog here either
      }
      var answer = byRequest(DIALOGS, [kind, message, value]);
      return answer === undefined ? null : parse(answer);
    }
    function argument(args, index) {
      return (args.length <= index || args[index] === undefined) ? '' : toText(args[index]);
    }
    function replace(name, fn) {
      defineProperty(win, name, { value: fn, writable: true, enumerable: true, configurable: true });
    }
    replace('alert', function alert() {
      dialog('alert', argument(arguments, 0), '');
    });
    replace('confirm', function confirm() {
      return dialog('confirm', argument(arguments, 0), '') === true;
    });
    replace('prompt', function prompt() {
      var answer = dialog('prompt', argument(arguments, 0), argument(arguments, 1));
      return typeof answer === 'string' ? answer : null;
    });

    // Frames created by script get the page API from here: when the page reaches them through
    // their element, and when they are added to the document.
    var frameProto = win.HTMLIFrameElement.prototype;
    var frameWindow = getDescriptor(frameProto, 'contentWindow').get;
    var frameDocument = getDescriptor(frameProto, 'contentDocument').get;
    function adopt(element) {
      var child = apply(frameWindow, element, []);
      if (child) {
        try {
          install(child);
        } catch (e) {
          // A frame of another origin has its own.
        }
      }
      return child;
    }
    defineProperty(frameProto, 'contentWindow', {
      get: function () { return adopt(this); }, enumerable: true, configurable: true
    });
    defineProperty(frameProto, 'contentDocument', {
      get: function () {
        adopt(this);
        return apply(frameDocument, this, []);
      },
      enumerable: true, configurable: true
    });
    var frames = win.document.getElementsByTagName('iframe');
    var Watch = win.MutationObserver;
    var watch = new Watch(function () {
      for (var n = 0; n < frames.length; n++) {
        adopt(frames[n]);
      }
    });
    apply(Watch.prototype.observe, watch, [win.document, { childList: true, subtree: true }]);
  }

  install(window);
})();
