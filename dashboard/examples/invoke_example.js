// @ts-check
// 澄衡产线视窗系统 · hxapi.invoke 示例
// A dashboard page script that awaits the reply of each call it makes. Load it in a page shown by
// HXKavrin; it writes what it got into the page and into the page's `data-invoke-example`.
(async function () {
  'use strict';

  /** @type {string[]} */
  const lines = [];
  const key = 'invoke-example';

  // Envelopes resolve as objects, bare text as a string.
  const saved = await hxapi.invoke('setItem', { key: key, val: '澄衡 · 示例' });
  lines.push('setItem ' + saved.errcode);
  const read = await hxapi.invoke('getItem', { key: key });
  lines.push('getItem ' + JSON.stringify(read.content));
  lines.push('MD5 ' + (await hxapi.invoke('MD5', 'abc')));
  const hello = await hxapi.invoke('sayHelloword');
  lines.push('sayHelloword ' + hello.value);

  // Calls made together settle independently, each with its own reply.
  const [exists, direct] = await Promise.all([
    hxapi.invoke('existItem', { key: key }),
    hxapi.invoke('existItemSync', { key: key })
  ]);
  lines.push('existItem ' + exists.content + ' ' + direct.content);

  // "errcode" 1 rejects with an Error that carries the envelope.
  await hxapi.invoke('rmItem', { key: key });
  try {
    await hxapi.invoke('getItem', { key: key });
    lines.push('getItem after rmItem: resolved');
  } catch (e) {
    const error = /** @type {HxInvokeError} */ (e);
    lines.push('getItem after rmItem ' + error.errcode + ' ' + error.message);
  }

  const out = document.createElement('pre');
  out.textContent = lines.join('\n');
  document.body.appendChild(out);
  document.documentElement.dataset.invokeExample = JSON.stringify(lines);
})();
