#include "hxapi_msg.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace kavrin {

QString THXApiMsg::marker() {
    return QStringLiteral("\u0001hxapi\u0001");
}

QString THXApiMsg::pageScript() {
    // The prompt function is taken before any page script can replace it.
    return QStringLiteral(R"JS((function () {
  'use strict';
  if (window.hxapi) { return; }
  var ask = window.prompt.bind(window);
  var marker = '%1';
  function send(name, data) {
    var text = (data === undefined || data === null) ? '' : String(data);
    var reply = ask(marker + name, text);
    return reply === null ? '' : reply;
  }
  function withData(name) { return function (data) { return send(name, data); }; }
  function noData(name) { return function () { return send(name, ''); }; }
  function noResult(name) { return function (data) { send(name, data); }; }
  var api = {
    test: function () { return '222'; },
    apiVersion: noResult('apiVersion'),
    sayHelloword: noResult('sayHelloword'),
    exitApp: noData('exitApp'),
    setItem: withData('setItem'),
    getItem: withData('getItem'),
    rmItem: withData('rmItem'),
    existItem: withData('existItem'),
    getDeviceStr: noData('getDeviceStr'),
    getDeviceId: noData('getDeviceId'),
    getHXDeviceId: noData('getHXDeviceId'),
    getHXDeviceInfo: withData('getHXDeviceInfo'),
    execScript: withData('execScript'),
    MD5: withData('MD5'),
    MD5Sync: withData('MD5Sync'),
    fileCache: withData('fileCache'),
    fileIsCached: withData('fileIsCached'),
    localFileIsExists: withData('localFileIsExists'),
    fileSaveAs: withData('fileSaveAs'),
    openFile: withData('openFile'),
    showDocBrowser: withData('showDocBrowser'),
    afterGetFileUrl: withData('afterGetFileUrl'),
    localFileIsExistsSync: withData('localFileIsExistsSync'),
    setItemSync: withData('setItemSync'),
    getItemSync: withData('getItemSync'),
    rmItemSync: withData('rmItemSync'),
    existItemSync: withData('existItemSync')
  };
  Object.freeze(api);
  Object.defineProperty(window, 'hxapi', { value: api, enumerable: true });
})();)JS")
        .arg(QStringLiteral("\\u0001hxapi\\u0001"));
}

void THXApiMsg::registerBridgeExtension(QWebEngineProfile* profile) {
    QWebEngineScript script;
    script.setName(QStringLiteral("hxapi"));
    script.setSourceCode(pageScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    profile->scripts()->insert(script);
}

}  // namespace kavrin
