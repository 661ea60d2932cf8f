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
// window name when it starts (an empty one once the page has loaded) and whenever it changes.
//
// `hxapi.invoke(name, data)` makes the same calls and returns a promise of that call's reply. A
// forwarded call carries its frame's key and a call number beside its name and data; its reply,
// with the number, goes to that frame's settle function instead of `$hxapi.currCallBack`. A
// frame's key is random and lives only inside this script and the browser; each frame keeps its
// own table of waiting calls, which goes with its document.
//
// Only documents of the dashboard's origin get any of this, and only while their window's main
// frame shows the dashboard too: every other frame keeps the engine's own window untouched and
// never learns the page's token. Every call names the main frame's document (its frame key), and
// the browser hands the replies to the delivery function of the main frame, which takes them only
// for its own document: a reply whose document has gone is dropped.
(function () {
  'use strict';
  var ORIGIN = '@@ORIGIN@@';
  if (location.origin !== ORIGIN) {
    return;
  }
  try {
    if (window.top.location.origin !== ORIGIN) {
      return;
    }
  } catch (e) {
    return;  // a main frame of another origin
  }
  var TOKEN = '@@TOKEN@@';
  var MARKER = '\u0001hxapi\u0001';
  var CALLS = 'hxbridge://call/' + TOKEN;
  var DIALOGS = 'hxbridge://dialog/' + TOKEN;
  var BEACON = 'https://hxapi.invalid/' + TOKEN;
  // Longest request address the fallback roads send (the engine refuses addresses over 2 MB).
  var LIMIT = 2000000;
  // The main frame takes the browser's replies (DELIVER) and keeps the settle functions of the
  // window's frames by key (ENTRY); its document's key is the window's (DOCUMENT).
  var DELIVER = '\u0001hxapi\u0001deliver';
  var ENTRY = '\u0001hxapi\u0001' + TOKEN + '\u0001entry';
  var DOCUMENT = '\u0001hxapi\u0001' + TOKEN + '\u0001document';
  // Forwarded calls of the main frame go over together, up to so many or so much text.
  var BATCH_CALLS = 256;
  // The longest argument the browser reads, and what a longer `invoke` call rejects with.
  var LARGEST = @@LARGEST@@;
  var TOO_LONG = '请求过长（超过 ' + (LARGEST / 1048576) + ' M 个字符），未执行';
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
  var PromiseType = Promise;
  var ErrorType = Error;
  var create = Object.create;
  var MapType = Map;
  var mapGet = Map.prototype.get;
  var mapSet = Map.prototype.set;
  var mapDelete = Map.prototype['delete'];
  var listen = EventTarget.prototype.addEventListener;
  var timer = setTimeout;
  var randomValues = crypto.getRandomValues;
  var randomSource = crypto;
  var Words = Uint32Array;
  function ignore() {}

  // A property description that no page's Object.prototype can change.
  function valueOf(value, enumerable) {
    var description = create(null);
    description.value = value;
    description.enumerable = enumerable;
    description.writable = false;
    description.configurable = false;
    return description;
  }

  // Frame keys: 21 digits of 6 random bits (126 bits).
  var DIGITS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  var pool = new Words(1024);
  var poolNext = pool.length;
  function randomWord() {
    if (poolNext === pool.length) {
      apply(randomValues, randomSource, [pool]);
      poolNext = 0;
    }
    return pool[poolNext++];
  }
  function digitsOf(word, count) {
    var text = '';
    for (var n = 0; n < count; n++) {
      text += DIGITS[word & 63];
      word >>>= 6;
    }
    return text;
  }
  function newFrameKey() {
    return digitsOf(randomWord(), 5) + digitsOf(randomWord(), 5) + digitsOf(randomWord(), 5) +
      digitsOf(randomWord(), 5) + digitsOf(randomWord(), 1);
  }


  // The functions of `hxapi` in the order it lists them, from the browser's own table:
  // [name, 'page' | 'forwarded' | 'synchronous', sends its request, returns text].
  var FUNCTIONS = @@FUNCTIONS@@;
  // Each name's kind: what the name's entry says, as flags.
  var SYNC = 1;
  var NO_DATA = 2;
  var NO_RESULT = 4;
  var LOCAL = 8;  // answered by this script
  var ORDER = [];
  var KINDS = create(null);
  for (var k = 0; k < FUNCTIONS.length; k++) {
    var entry = FUNCTIONS[k];
    ORDER[k] = entry[0];
    KINDS[entry[0]] = (entry[1] === 'synchronous' ? SYNC : 0) | (entry[2] ? 0 : NO_DATA) |
      (entry[3] ? 0 : NO_RESULT) | (entry[1] === 'page' ? LOCAL : 0);
  }

  // The reply text of a synchronous function as `invoke` gives it: envelopes as objects.
  function replyValue(text) {
    if (typeof text === 'string' && text[0] === '{') {
      try {
        return parse(text);
      } catch (e) {
        return text;
      }
    }
    return text;
  }
  // An envelope with "errcode" 1 as the Error an `invoke` promise rejects with.
  function failure(envelope) {
    var message = typeof envelope.errmsg === 'string' ? envelope.errmsg : 'hxapi 调用失败';
    var error = new ErrorType(message);
    defineProperty(error, 'errcode', valueOf(1, true));
    defineProperty(error, 'errmsg', valueOf(message, true));
    defineProperty(error, 'data', valueOf(envelope._data, true));
    defineProperty(error, 'reply', valueOf(envelope, false));
    return error;
  }
  function isFailure(reply) {
    return reply !== null && typeof reply === 'object' && reply.errcode === 1;
  }
  // A new promise and its two functions, without a closure per call.
  var newResolve = null;
  var newReject = null;
  function capture(resolve, reject) {
    newResolve = resolve;
    newReject = reject;
  }
  function textOfRequest(data) {
    if (data === undefined || data === null) {
      return '';
    }
    return typeof data === 'object' ? stringify(data) : toText(data);
  }

  function textOf(data) {
    return (data === undefined || data === null) ? '' : toText(data);
  }

  // Installs the page API, the dialogs and the frame watch into one window (once).
  function install(win) {
    // A frame made by script (about:blank) has its creator's origin, which its address does not
    // show; it is reached here only from a frame of this origin.
    var origin = win.location.origin === 'null' ? win.origin : win.location.origin;
    if (apply(hasOwn, win, ['hxapi']) || origin !== ORIGIN) {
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

    // The key of the window's document, which every call names; the main frame's own key.
    var windowKey = null;
    function documentKey() {
      if (windowKey === null) {
        try {
          windowKey = isTop ? frameKey : win.top[DOCUMENT];
        } catch (e) {
          windowKey = '';
        }
        if (typeof windowKey !== 'string') {
          windowKey = '';
        }
      }
      return windowKey;
    }
    // What follows the name of a call on every road: the document's key, and whether the caller
    // is the main frame.
    function caller(separator) {
      return separator + documentKey() + separator + (isTop ? 't' : 'f');
    }
    // Road 1: null when the engine shows no dialogs here.
    function byPrompt(name, text) {
      return apply(nativePrompt, win, [MARKER + name + caller('\u0001'), text]);
    }
    // Road 2: undefined when the engine refuses the request here.
    function byRequest(base, packet) {
      var address = base + caller('/') + '?' + encode(stringify(packet));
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
      var address = BEACON + caller('/') + '?' + encode(stringify(calls));
      if (address.length > LIMIT && calls.length > 1) {
        var half = calls.length >> 1;
        sendLeaving(apply(slice, calls, [0, half]));
        sendLeaving(apply(slice, calls, [half]));
        return;
      }
      try {
        var sent = apply(fetchFn, win, [address, {
          method: 'POST', keepalive: true, mode: 'no-cors', cache: 'no-store', credentials: 'omit'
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
    function leave(name, text, id) {
      leaving[leaving.length] = id === undefined ? [name, text] : [name, text, id, frameKey];
      if (leaving.length === 1) {
        later(flushLeaving);
      }
    }

    var reportName = ignore;
    // This frame's key, which the browser gives back with the replies of its `invoke` calls.
    var frameKey = newFrameKey();
    // An `invoke` call (with a call number) travels as a batch of one, on every road.
    function send(name, text, id) {
      reportName();
      var reply = id === undefined ? byPrompt(name, text) :
        byPrompt('.batch', stringify([frameKey, [name, text, id]]));
      if (reply === null) {
        reply = byRequest(CALLS, id === undefined ? [name, text] : [name, text, id, frameKey]);
        if (reply === undefined) {
          leave(name, text, id);
          reply = '';
        }
      }
      return reply;
    }

    // Forwarded calls of the main frame wait for the end of the current script and go over
    // together, after the frame's key that their `invoke` calls share. Every other call of the
    // window first sends those, so that the browser gets the window's calls in the order they
    // were made.
    var queue = [frameKey];
    var queued = 0;
    function sendQueue() {
      if (queue.length === 1) {
        return;
      }
      var calls = queue;
      queue = [frameKey];
      queued = 0;
      reportName();
      if (byPrompt('.batch', stringify(calls)) === null) {
        for (var n = 1; n < calls.length; n++) {
          send(calls[n][0], calls[n][1], calls[n][2]);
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
    function forward(name, text, id) {
      if (text.length > LARGEST && id === undefined) {
        // Sent alone, so that the browser can answer it without reading it.
        sendEarlierCalls();
        send(name, text);
        return '';
      }
      if (!isTop) {
        sendEarlierCalls();
        send(name, text, id);
        return '';
      }
      queue[queue.length] = id === undefined ? [name, text] : [name, text, id];
      queued += text.length;
      if (queue.length === 2) {
        later(sendQueue);
      } else if (queue.length > BATCH_CALLS || queued >= BATCH_TEXT) {
        sendQueue();
      }
      return '';
    }
    function call(name, text) {
      sendEarlierCalls();
      return send(name, text);
    }

    // This frame's waiting `invoke` calls: number -> [resolve, reject].
    var waiting = new MapType();
    var lastCall = 0;
    function settleOne(number, reply) {
      var entry = apply(mapGet, waiting, [number]);
      if (entry === undefined) {
        return;
      }
      apply(mapDelete, waiting, [number]);
      if (isFailure(reply)) {
        entry[1](failure(reply));
      } else {
        entry[0](reply);
      }
    }
    // This frame's replies: [number, reply, number, reply, ...].
    function settle(list) {
      for (var n = 0; n + 1 < list.length; n += 2) {
        settleOne(list[n], list[n + 1]);
      }
    }
    // The settle functions of the window's frames, by key, kept by the main frame. A key is
    // registered once and cannot be taken over.
    var registered = false;
    function registerFrame() {
      if (registered) {
        return true;
      }
      try {
        var topRegister = win.top[ENTRY];
        registered = typeof topRegister === 'function' && topRegister(frameKey, settle) === true;
      } catch (e) {
        // A top frame this frame cannot reach keeps no table for it.
      }
      if (registered && !isTop) {
        // A frame's document that goes away takes its calls along.
        apply(listen, win, ['pagehide', function () {
          try {
            win.top[ENTRY](frameKey, null);
          } catch (e) {
            // The top frame went first.
          }
        }]);
      }
      return registered;
    }
    if (isTop) {
      var frameSettles = new MapType();
      // A frame registers its key with its settle function, and unregisters it with null.
      defineProperty(win, ENTRY, valueOf(function (key, frameSettle) {
        if (typeof key !== 'string') {
          return false;
        }
        if (frameSettle === null) {
          return apply(mapDelete, frameSettles, [key]);
        }
        if (typeof frameSettle !== 'function' || apply(mapGet, frameSettles, [key]) !== undefined) {
          return false;
        }
        apply(mapSet, frameSettles, [key, frameSettle]);
        return true;
      }, false));
      defineProperty(win, DOCUMENT, valueOf(frameKey, false));
      // Called by the browser with the replies for a document of this window: JSON text of
      // [0, reply, frameKey, [number, reply, ...], ...]. Only this document's are taken.
      defineProperty(win, DELIVER, valueOf(function (key, text) {
        if (key !== frameKey || typeof text !== 'string') {
          return;
        }
        var list;
        try {
          list = parse(text);
        } catch (e) {
          return;
        }
        for (var n = 0; n + 1 < list.length; n += 2) {
          var tag = list[n];
          if (tag === 0) {
            try {
              $hxapi.currCallBack(list[n + 1]);
            } catch (e) {
              // A callback that throws does not keep the later replies from theirs; its error
              // still reaches the page as an uncaught one.
              timer(function () { throw e; });
            }
          } else {
            var frameSettle = apply(mapGet, frameSettles, [tag]);
            if (frameSettle !== undefined) {
              try {
                frameSettle(list[n + 1]);
              } catch (e) {
                // That frame's document is going.
              }
            }
          }
        }
      }, false));
    }

    function invoke(name, data) {
      var promise = new PromiseType(capture);
      var resolve = newResolve;
      var reject = newReject;
      try {
        var kind = typeof name === 'string' ? KINDS[name] : undefined;
        if (kind === undefined) {
          reject(new ErrorType('hxapi 没有名为“' + toText(name) + '”的函数'));
          return promise;
        }
        var text = (kind & NO_DATA) ? '' : textOfRequest(data);
        if (kind & LOCAL) {
          resolve('222');
        } else if (kind & SYNC) {
          var reply = replyValue(call(name, text));
          if (isFailure(reply)) {
            reject(failure(reply));
          } else {
            resolve(reply);
          }
        } else if (text.length > LARGEST) {
          var refused = create(null);
          refused._data = null;
          refused.errcode = 1;
          refused.errmsg = TOO_LONG;
          reject(failure(refused));
        } else {
          if (registered || registerFrame()) {
            var number = ++lastCall;
            apply(mapSet, waiting, [number, [resolve, reject]]);
            forward(name, text, number);
          } else {
            reject(new ErrorType('此框架收不到 hxapi 的回复'));
          }
        }
      } catch (e) {
        reject(e);
      }
      return promise;
    }

    var api = {};
    for (var i = 0; i < ORDER.length; i++) {
      (function (name) {
        var fn;
        if (KINDS[name] & LOCAL) {
          fn = function () { return '222'; };
        } else if (KINDS[name] & NO_RESULT) {
          fn = function (data) { forward(name, textOf(data)); };
        } else if (KINDS[name] & NO_DATA) {
          fn = function () { return forward(name, ''); };
        } else if (KINDS[name] & SYNC) {
          fn = function (data) { return call(name, textOf(data)); };
        } else {
          fn = function (data) { return forward(name, textOf(data)); };
        }
        api[name] = fn;
      })(ORDER[i]);
    }
    defineProperty(api, 'invoke', valueOf(invoke, false));
    freeze(api);
    defineProperty(win, 'hxapi', { value: api, enumerable: true });

    if (isTop) {
      // The browser keeps every window's name: it learns it here and from every change.
      var nameProperty = getDescriptor(win, 'name');
      var reported = null;
      var changed = true;  // the name may differ from the one reported last
      var waits = false;   // a report waits for the end of the current script
      function reportLater() {
        waits = false;
        reportName();
      }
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
            changed = true;
            if (!waits) {
              waits = true;
              later(reportLater);
            }
          },
          enumerable: nameProperty.enumerable,
          configurable: false
        });
      } catch (e) {
        // The name stays the engine's own; the start report still holds.
      }
      // A window that has a name says it at once, so that other windows find it from the start.
      // The empty name, which a new window has anyway, is said once the page has loaded (or with
      // its first call): a synchronous report would hold up the page's first work.
      if (apply(nameProperty.get, win, []) !== '') {
        reportName();
      } else {
        apply(listen, win, ['load', function () { timer(reportName, 0); }]);
      }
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
