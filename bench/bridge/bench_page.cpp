/*
 * Builds the HTML document whose inline script runs a measurement and reports it as JSON.
 * bench.start defers run with a zero timeout, run picks a loop by kind, and that loop ends in a
 * report. Forwarded and promised kinds make their n calls first and finish in the reply handler,
 * while synchronous kinds time a plain loop. The script reads window.benchPrompt once as it loads,
 * so that must be set earlier. Forwarded kinds share the single $hxapi.currCallBack, so the next
 * measurement must wait for the previous report.
 */
#include "bench_page.h"

namespace kavrin::bench {

// Replies are counted, not matched to calls, because a measurement sends the same request n times
// and expects the same content back. An unknown kind is reported at once with received 0 and bad
// n, so the caller need not wait for its time-out.
std::string benchPageHtml() {
    return R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>bridge benchmark</title>
<script>
window.$hxapi = { currCallBack: function () {} };
(function () {
  'use strict';
  var ask = window.benchPrompt;
  var ECHO = '\u0001echo\u0001';
  var REPORT = '\u0001bench\u0001report';
  function echo(kind, data) {
    var reply = ask(ECHO + kind, data);
    return reply === null ? '' : reply;
  }
  function report(result) { ask(REPORT, JSON.stringify(result)); }
  function isObject(r) { return typeof r === 'object' && r !== null; }

  function forwarded(kind, call, n, request, check) {
    var received = 0, bad = 0, t0 = 0, sent = 0, first = 0;
    $hxapi.currCallBack = function (reply) {
      if (!check(reply)) { bad++; }
      if (received === 0) { first = performance.now() - t0; }
      if (++received === n) {
        var ms = performance.now() - t0;
        $hxapi.currCallBack = function () {};
        report({ kind: kind, count: n, received: received, bad: bad, ms: ms, sent: sent,
                 first: first });
      }
    };
    t0 = performance.now();
    for (var i = 0; i < n; i++) { call(request); }
    sent = performance.now() - t0;
  }

  function promised(kind, n, request, check) {
    var received = 0, bad = 0, t0 = 0, sent = 0, first = 0;
    function count(ok) {
      if (!ok) { bad++; }
      if (received === 0) { first = performance.now() - t0; }
      if (++received === n) {
        report({ kind: kind, count: n, received: received, bad: bad, ms: performance.now() - t0,
                 sent: sent, first: first });
      }
    }
    function settled(reply) { count(check(reply)); }
    function failed() { count(false); }
    t0 = performance.now();
    for (var i = 0; i < n; i++) { hxapi.invoke('getItem', request).then(settled, failed); }
    sent = performance.now() - t0;
  }

  function synchronous(kind, call, n, request, check) {
    var bad = 0, last = '';
    var t0 = performance.now();
    for (var i = 0; i < n; i++) {
      last = call(request);
      if (!last) { bad++; }
    }
    var ms = performance.now() - t0;
    var parsed = null;
    try { parsed = JSON.parse(last); } catch (e) {}
    if (!check(parsed)) { bad++; }
    report({ kind: kind, count: n, received: n, bad: bad, ms: ms });
  }

  function run(kind, n, key, expected) {
    var request = JSON.stringify({ key: key });
    var isItem = function (r) { return isObject(r) && r.errcode === 0 && r.content === expected; };
    var isEcho = function (r) { return isObject(r) && r.key === key; };
    switch (kind) {
      case 'getItem':
        return forwarded(kind, function (q) { hxapi.getItem(q); }, n, request, isItem);
      case 'invoke':
        return promised(kind, n, request, isItem);
      case 'echo':
        return forwarded(kind, function (q) { echo('forwarded', q); }, n, request, isEcho);
      case 'getItemSync':
        return synchronous(kind, function (q) { return hxapi.getItemSync(q); }, n, request, isItem);
      case 'echoSync':
        return synchronous(kind, function (q) { return echo('synchronous', q); }, n, request,
                           isEcho);
    }
    report({ kind: kind, count: n, received: 0, bad: n, ms: 0, error: 'unknown kind' });
  }

  window.bench = {
    start: function (kind, n, key, expected) {
      setTimeout(function () { run(kind, n, key, expected); }, 0);
      return true;
    }
  };
})();
</script></head><body>bridge benchmark</body></html>
)HTML";
}

}  // namespace kavrin::bench
