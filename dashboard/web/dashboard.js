// 澄衡产线视窗系统 · 本机调试台
// Tries every function of the page API `hxapi` that HXKavrin gives its pages and shows each reply.
// Beside every function's button sits an "invoke" button: `hxapi.invoke` returns a promise of that
// call's own reply, shown right there. The function's own button is the legacy style: forwarded
// calls answer later through `$hxapi.currCallBack`, matched to their call by a `_mark` in the
// request. The document viewer asks this page for document addresses through
// `$hxMsgTool.getFileUrl`. Which functions there are comes from `hxapi` itself: a function this
// page places nowhere gets a button of its own. Plain ES2017, no libraries.
(function () {
  'use strict';

  var DEFAULT_SERVER = 'http://127.0.0.1:10080';
  var MAX_LOG_ENTRIES = 200;

  // ---- documents of the document list ---------------------------------------------------

  // "url" holds the path on this server; the list sent to the viewer carries full addresses.
  var DOCUMENTS = [
    {
      docname: 'HX-ZP-0312 装配作业指导书.pdf', url: '/docs/manual.pdf',
      dockindname: '作业指导书', code: 'HX-ZP-0312', docsize2: '1.2 KB', statname: '已发布',
      revlabel: 'B.2', creator: '林一禾', createtime: '2024-03-18 09:12:45',
      updator: '周明远', updatetime: '2024-05-06 14:30:02',
      archivedtime: '2024-05-07 10:00:00', releasedtime: '2024-05-08 08:30:00',
      designer: '林一禾', proofreader: '陈思远', auditor: '王建国', approver: '赵立群'
    },
    {
      docname: 'ZX2-DJ-07 工位点检表.txt', url: '/docs/checklist.txt',
      dockindname: '点检记录', code: 'ZX2-DJ-07', docsize2: '0.6 KB', statname: '已发布',
      revlabel: 'A.3', creator: '周明远', createtime: '2024-04-02 08:05:10',
      updator: '周明远', updatetime: '2024-05-06 07:58:31',
      archivedtime: '2024-05-06 09:00:00', releasedtime: '2024-05-06 09:30:00',
      designer: '周明远', proofreader: '孙晓峰', auditor: '王建国', approver: '赵立群'
    },
    {
      docname: 'HX-CP-2208 产品外观示意图.png', url: '/docs/drawing.png',
      dockindname: '产品图纸', code: 'HX-CP-2208', docsize2: '3.2 KB', statname: '已发布',
      revlabel: 'C.1', creator: '陈思远', createtime: '2023-11-20 16:40:00',
      updator: '林一禾', updatetime: '2024-02-27 11:15:48',
      archivedtime: '2024-02-28 09:20:00', releasedtime: '2024-03-01 08:00:00',
      designer: '陈思远', proofreader: '林一禾', auditor: '刘海涛', approver: '赵立群'
    },
    {
      docname: 'HX-JY-0105 来料检验规程.pdf', url: '/docs/missing.pdf',
      dockindname: '检验规程', code: 'HX-JY-0105', docsize2: '356 KB', statname: '已归档',
      revlabel: 'A.0', creator: '刘海涛', createtime: '2022-08-09 10:22:17',
      updator: '刘海涛', updatetime: '2022-09-01 15:03:44',
      archivedtime: '2022-09-02 09:00:00', releasedtime: '2022-09-05 08:30:00',
      designer: '刘海涛', proofreader: '孙晓峰', auditor: '王建国', approver: '赵立群'
    }
  ];

  // Addresses offered for "localfile": the documents and the test routes of this server.
  var TEST_ADDRESSES = [
    '/docs/manual.pdf', '/docs/checklist.txt', '/docs/drawing.png', '/docs/missing.pdf',
    '/docs/slow.txt', '/docs/redirect', '/docs/big?mb=20', '/docs/drop?after=1024'
  ];

  function serverOrigin() {
    var protocol = window.location.protocol;
    return protocol === 'http:' || protocol === 'https:' ? window.location.origin : DEFAULT_SERVER;
  }

  // The full address of a document: relative addresses are taken from this server.
  function resolveUrl(url) {
    if (url === undefined || url === null || url === '') {
      return '';
    }
    try {
      return new URL(String(url), serverOrigin() + '/').href;
    } catch (e) {
      return String(url);
    }
  }

  function documentList() {
    return DOCUMENTS.map(function (doc) {
      return Object.assign({}, doc, { url: resolveUrl(doc.url) });
    });
  }

  // ---- requests -------------------------------------------------------------------------

  function field(id) {
    return document.getElementById(id).value;
  }

  function itemRequest() {
    return { key: field('itemKey') };
  }

  function setItemRequest() {
    return { key: field('itemKey'), val: field('itemVal') };
  }

  function fileRequest() {
    return { localfile: field('fileLocal'), docname: field('fileDocname') };
  }

  function scriptRequest() {
    return { name: field('scriptName'), script: field('scriptText'), frameName: field('scriptFrame') };
  }

  function md5Text() {
    return field('md5Text');
  }

  function emptyRequest() {
    return {};
  }

  function selectedDocument() {
    var chosen = document.querySelector('input[name="docStart"]:checked');
    return chosen ? Number(chosen.value) : 0;
  }

  function docBrowserRequest() {
    return { index: selectedDocument(), filelist: documentList() };
  }

  // The last answer given to the document viewer, or a sample entry (no viewer carries an empty
  // "_form", so the program ignores it).
  var lastAnswer = null;

  function answerRequest() {
    if (lastAnswer) {
      return lastAnswer;
    }
    return Object.assign(documentList()[0], { index: 0, _form: '' });
  }

  // ---- the functions of hxapi -----------------------------------------------------------

  // What a button sends, by its "data-request": a request object (marked and passed as JSON
  // text) or a text (passed as it is). A button without one sends an empty request.
  var REQUESTS = {
    item: itemRequest,
    setItem: setItemRequest,
    file: fileRequest,
    script: scriptRequest,
    text: md5Text,
    docBrowser: docBrowserRequest,
    answer: answerRequest
  };

  function bridge() {
    return window.hxapi || null;
  }

  // The functions of `hxapi`, in its order (`invoke` is not one of them).
  function functionNames() {
    var api = bridge();
    return api ? Object.keys(api).filter(function (name) {
      return typeof api[name] === 'function';
    }) : [];
  }

  // How `button` calls its function: what it sends (undefined for a function that takes no
  // argument) and what it asks first.
  function shapeOf(button) {
    var name = button.getAttribute('data-fn');
    var kind = button.getAttribute('data-request');
    var api = bridge();
    return {
      takesArgument: !!api && typeof api[name] === 'function' && api[name].length > 0,
      request: REQUESTS[kind] || emptyRequest,
      confirm: button.getAttribute('data-confirm')
    };
  }

  // A synchronous function returns its reply; a forwarded one returns the empty text or
  // nothing, and its reply comes through the callback. Synchronous functions are named so
  // ("...Sync"), which tells the empty reply of one from a forwarded call.
  function answersDirectly(name, result) {
    return /Sync$/.test(name) || (typeof result === 'string' && result !== '');
  }

  // ---- calls and replies ----------------------------------------------------------------

  var lastMark = 0;
  var pending = [];  // calls waiting for their reply, oldest first: { name, mark, sentAt }

  // The legacy style: the reply arrives through `$hxapi.currCallBack` and goes to the log.
  function callLegacy(button) {
    var name = button.getAttribute('data-fn');
    var shape = shapeOf(button);
    var api = bridge();
    if (!api) {
      addEntry(name, 'error', '未检测到 hxapi（请在 HXKavrin 中打开）');
      return;
    }
    if (typeof api[name] !== 'function') {
      addEntry(name, 'error', 'hxapi 没有函数 ' + name);
      return;
    }
    if (shape.confirm && !window.confirm(shape.confirm)) {
      return;
    }
    var mark = null;
    var argument;
    if (shape.takesArgument) {
      argument = shape.request();
      if (typeof argument !== 'string') {
        mark = ++lastMark;
        argument = JSON.stringify(Object.assign({}, argument, { _mark: mark }));
      }
    }
    var sentAt = Date.now();
    var result;
    try {
      result = shape.takesArgument ? api[name](argument) : api[name]();
    } catch (e) {
      addEntry(name, 'error', '调用失败：' + (e && e.message ? e.message : String(e)));
      return;
    }
    if (answersDirectly(name, result)) {
      addEntry(name, 'direct', result);
    } else {
      pending.push({ name: name, mark: mark, sentAt: sentAt });
      showPending();
    }
  }

  // The call a reply belongs to: the one whose marker the reply echoes in "_data", else the
  // oldest waiting call. The program answers a window's forwarded calls one at a time, in call
  // order.
  function takePending(reply) {
    var data = reply !== null && typeof reply === 'object' ? reply._data : undefined;
    var mark = data !== null && typeof data === 'object' ? data._mark : undefined;
    for (var i = 0; i < pending.length; i++) {
      if (typeof mark !== 'number' || pending[i].mark === mark) {
        return pending.splice(i, 1)[0];
      }
    }
    return null;
  }

  function onReply(reply) {
    if (typeof reply === 'string' && reply.charAt(0) === '{') {
      try {
        reply = JSON.parse(reply);
      } catch (e) {
        // shown as text
      }
    }
    var call = takePending(reply);
    if (call) {
      addEntry(call.name, 'callback', reply, Date.now() - call.sentAt);
    } else {
      addEntry('（未对应的回复）', 'unmatched', reply);
    }
    showPending();
  }

  function onGetFileUrl(entry) {
    var request = entry;
    if (typeof request === 'string') {
      try {
        request = JSON.parse(request);
      } catch (e) {
        request = null;
      }
    }
    addEntry('getFileUrl', 'request', entry);
    if (request === null || typeof request !== 'object' || Array.isArray(request)) {
      addEntry('getFileUrl', 'error', '文档条目不是对象，无法解析地址');
      return;
    }
    lastAnswer = Object.assign({}, request, { url: resolveUrl(request.url) });
    callWithPromise('afterGetFileUrl', { takesArgument: true, request: answerRequest }, lastAnswer,
      null);
  }

  // ---- hxapi.invoke: each reply beside the button that asked ----------------------------

  function requestOf(shape, givenRequest) {
    return shape.takesArgument ? givenRequest || shape.request() : undefined;
  }

  function showReply(slot, style, text) {
    if (!slot) {
      return;
    }
    slot.className = 'reply ' + style;
    slot.textContent = text.length > 120 ? text.slice(0, 117) + '…' : text;
    slot.title = text;
  }

  // A call through `hxapi.invoke`: its own reply, or its failure, lands in `slot` and in the log.
  function callWithPromise(name, shape, givenRequest, slot) {
    var api = bridge();
    if (!api || typeof api.invoke !== 'function') {
      showReply(slot, 'fail', '未检测到 hxapi.invoke');
      return;
    }
    if (shape.confirm && !window.confirm(shape.confirm)) {
      return;
    }
    var sentAt = Date.now();
    showReply(slot, 'wait', '等待回复…');
    api.invoke(name, requestOf(shape, givenRequest)).then(function (reply) {
      var object = asObject(reply);
      var outcome = outcomeOf('invoke', reply, object);
      showReply(slot, outcome[1], outcome[0] + ' · ' + (object ? JSON.stringify(object) :
        reply === '' ? '""' : String(reply)));
      addEntry(name, 'invoke', reply, Date.now() - sentAt);
    }, function (error) {
      showReply(slot, 'fail', '失败 · ' + error.message);
      addEntry(name, 'rejected', error.reply || error.message, Date.now() - sentAt);
    });
  }

  // Called by HXKavrin: one reply per forwarded call, an object or a text.
  window.$hxapi = { currCallBack: onReply };
  // Called by HXKavrin in the main window when a document viewer switches documents.
  window.$hxMsgTool = { getFileUrl: onGetFileUrl };

  // ---- the log --------------------------------------------------------------------------

  var KIND_LABELS = {
    invoke: 'invoke',
    rejected: 'invoke 拒绝',
    callback: '回调',
    direct: '同步返回',
    request: '页面收到',
    unmatched: '未对应',
    error: '错误'
  };

  function pad(number, width) {
    var text = String(number);
    while (text.length < width) {
      text = '0' + text;
    }
    return text;
  }

  function clock() {
    var now = new Date();
    return pad(now.getHours(), 2) + ':' + pad(now.getMinutes(), 2) + ':' +
      pad(now.getSeconds(), 2) + '.' + pad(now.getMilliseconds(), 3);
  }

  // The payload as an object when it is JSON object text (the synchronous envelopes).
  function asObject(payload) {
    if (payload !== null && typeof payload === 'object') {
      return payload;
    }
    if (typeof payload === 'string' && payload.charAt(0) === '{') {
      try {
        return JSON.parse(payload);
      } catch (e) {
        return null;
      }
    }
    return null;
  }

  // Outcome chip of a reply: [text, style] or null.
  function outcomeOf(kind, payload, object) {
    if (kind === 'error' || kind === 'rejected') {
      return ['失败', 'fail'];
    }
    if (kind === 'request') {
      return null;
    }
    if (object) {
      if (object.errcode === 0) {
        return ['成功', 'ok'];
      }
      if (object.errcode === 1) {
        return ['失败', 'fail'];
      }
      return ['对象', 'info'];
    }
    if (payload === '') {
      return ['空文本', 'muted'];
    }
    if (payload === undefined) {
      return ['无返回值', 'muted'];
    }
    return ['文本', 'info'];
  }

  function bodyText(kind, payload, object) {
    if (object) {
      return JSON.stringify(object, null, 2);
    }
    if (kind === 'error') {
      return String(payload);
    }
    if (payload === '') {
      return '""';
    }
    if (payload === undefined) {
      return 'undefined';
    }
    return typeof payload === 'string' ? payload : JSON.stringify(payload, null, 2);
  }

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) {
      node.className = className;
    }
    if (text !== undefined) {
      node.textContent = text;
    }
    return node;
  }

  function addEntry(name, kind, payload, elapsed) {
    var list = document.getElementById('logList');
    var object = kind === 'error' ? null : asObject(payload);
    var outcome = outcomeOf(kind, payload, object);

    var item = element('li', 'entry ' + kind);
    var head = element('div', 'entry-head');
    head.appendChild(element('time', '', clock()));
    head.appendChild(element('span', 'fn-name', name));
    var tag = KIND_LABELS[kind] + (typeof elapsed === 'number' ? ' · ' + elapsed + ' ms' : '');
    head.appendChild(element('span', 'tag', tag));
    if (outcome) {
      head.appendChild(element('span', 'chip ' + outcome[1], outcome[0]));
    }
    item.appendChild(head);
    if (object && object.errcode === 1 && typeof object.errmsg === 'string') {
      item.appendChild(element('div', 'errmsg', object.errmsg));
    }
    item.appendChild(element('pre', '', bodyText(kind, payload, object)));

    list.insertBefore(item, list.firstChild);
    while (list.children.length > MAX_LOG_ENTRIES) {
      list.removeChild(list.lastChild);
    }
  }

  function showPending() {
    var info = document.getElementById('pendingInfo');
    info.textContent = pending.length ? '等待回复：' + pending.length : '';
  }

  // ---- page set-up ----------------------------------------------------------------------

  function fillDocumentRows() {
    var rows = document.getElementById('docRows');
    DOCUMENTS.forEach(function (doc, index) {
      var row = element('tr');
      var pick = element('td');
      var radio = element('input');
      radio.type = 'radio';
      radio.name = 'docStart';
      radio.value = String(index);
      radio.checked = index === 0;
      radio.setAttribute('aria-label', '首先显示 ' + doc.docname);
      pick.appendChild(radio);
      row.appendChild(pick);
      row.appendChild(element('td', 'docname', doc.docname));
      row.appendChild(element('td', '', doc.dockindname));
      row.appendChild(element('td', '', doc.revlabel));
      row.appendChild(element('td', '', doc.statname));
      row.appendChild(element('td', '', doc.docsize2));
      row.addEventListener('click', function () { radio.checked = true; });
      rows.appendChild(row);
    });
  }

  function fillAddresses() {
    var list = document.getElementById('docAddresses');
    TEST_ADDRESSES.forEach(function (path) {
      var option = element('option');
      option.value = serverOrigin() + path;
      list.appendChild(option);
    });
    document.getElementById('fileLocal').value = serverOrigin() + TEST_ADDRESSES[0];
  }

  // After a login start the address carries "#/?act=login&...&uname=..."; show who is in.
  function showLoginUser() {
    var hash = window.location.hash;
    var start = hash.indexOf('?');
    if (start < 0) {
      return;
    }
    var query = new URLSearchParams(hash.slice(start + 1));
    if (query.get('act') === 'login' && query.get('uname')) {
      var badge = document.getElementById('userBadge');
      badge.textContent = '用户：' + query.get('uname');
      badge.hidden = false;
    }
  }

  function showBridgeState() {
    var present = bridge() !== null;
    var badge = document.getElementById('bridgeBadge');
    badge.textContent = present ? 'hxapi 已就绪' : '未检测到 hxapi';
    badge.className = 'badge ' + (present ? 'ok' : 'warn');
    document.getElementById('bridgeNote').hidden = present;
    var names = functionNames();
    Array.prototype.forEach.call(document.querySelectorAll('button.fn'), function (button) {
      button.disabled = names.indexOf(button.getAttribute('data-fn')) < 0;
    });
  }

  // A button for every function of `hxapi` that the page's cards do not place.
  function addUnplacedButtons() {
    var buttons = document.getElementById('moreButtons');
    functionNames().forEach(function (name) {
      if (document.querySelector('button.fn[data-fn="' + name + '"]')) {
        return;
      }
      var button = element('button', 'fn' + (/Sync$/.test(name) ? ' sync' : ''), name);
      button.type = 'button';
      button.setAttribute('data-fn', name);
      buttons.appendChild(button);
      document.getElementById('moreCard').hidden = false;
    });
  }

  // Every function's button calls it the legacy way; an "invoke" button and a reply slot are
  // added beside it.
  function wireButtons() {
    Array.prototype.forEach.call(document.querySelectorAll('button.fn'), function (button) {
      var name = button.getAttribute('data-fn');
      button.addEventListener('click', function () {
        callLegacy(button);
      });
      var call = element('span', 'call');
      button.parentNode.insertBefore(call, button);
      call.appendChild(button);
      var promised = element('button', 'fn invoke', 'invoke');
      promised.type = 'button';
      promised.setAttribute('data-fn', name);
      promised.title = name + ' · hxapi.invoke';
      var slot = element('output', 'reply');
      slot.setAttribute('data-fn', name);
      promised.addEventListener('click', function () {
        callWithPromise(name, shapeOf(button), null, slot);
      });
      call.appendChild(promised);
      call.appendChild(slot);
    });
    document.getElementById('clearLog').addEventListener('click', function () {
      var list = document.getElementById('logList');
      while (list.firstChild) {
        list.removeChild(list.firstChild);
      }
    });
  }

  fillDocumentRows();
  fillAddresses();
  showLoginUser();
  addUnplacedButtons();
  wireButtons();
  showBridgeState();
})();
