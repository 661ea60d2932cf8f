// TypeScript declarations of the page API that HXKavrin gives every page: the global `hxapi`,
// and what the dashboard page defines for the program to call (`$hxapi.currCallBack`,
// `$hxMsgTool.getFileUrl`). Use it from TypeScript, or from JavaScript with `// @ts-check`.
//
// HXKavrin 为每个页面提供的页面接口 `hxapi` 的 TypeScript 声明，以及看板页面需要定义、由程序调用的
// `$hxapi.currCallBack` 与 `$hxMsgTool.getFileUrl`。可在 TypeScript 中使用，也可在带
// `// @ts-check` 的 JavaScript 中使用。

// ---- requests / 请求 ----------------------------------------------------------------------

/** 本地存储项的请求。 / A request naming a local item. */
interface HxItemRequest {
  /** 项的键；缺省为空键。 / The item's key; missing reads as the empty key. */
  key: string;
}

/** 保存本地存储项的请求。 / A request storing a local item. */
interface HxSetItemRequest extends HxItemRequest {
  /** 要保存的文本。 / The text to store. */
  val: string;
}

/** 打开文档的请求。 / A request opening a document. */
interface HxOpenFileRequest {
  /** 本地路径或 http(s) 地址（地址先下载）。 / A local path or an http(s) address (downloaded first). */
  localfile: string;
  /** 打开时使用的文件名（含扩展名）。 / The file name, with extension, the document opens under. */
  docname: string;
}

/** 在某个窗口中执行脚本的请求。 / A request running script in a window. */
interface HxExecScriptRequest {
  /** 目标窗口名；空或 "root" 为主窗口。 / The target window's name; empty or "root" is the main window. */
  name?: string;
  /** 要执行的脚本。 / The script to run. */
  script: string;
  /** 目标框架名；空为主框架。 / The target frame's name; empty is the main frame. */
  frameName?: string;
}

/** 文档浏览器中的一个文档条目。 / One document entry of the document viewer. */
interface HxDocEntry {
  /** 文档名（含扩展名），显示在列表中。 / The document's name, with extension, shown in the list. */
  docname: string;
  /** 文档地址。 / The document's address. */
  url: string;
  /** 以下为属性对话框显示的属性。 / The properties the properties dialog shows. */
  dockindname?: string;
  code?: string;
  docsize2?: string;
  statname?: string;
  revlabel?: string;
  creator?: string;
  createtime?: string;
  updator?: string;
  updatetime?: string;
  archivedtime?: string;
  releasedtime?: string;
  designer?: string;
  proofreader?: string;
  auditor?: string;
  approver?: string;
}

/** 打开文档浏览器的请求。 / A request opening a document viewer. */
interface HxDocBrowserRequest {
  /** 首先显示的条目序号。 / The index of the entry shown first. */
  index: number;
  /** 文档列表。 / The document list. */
  filelist: HxDocEntry[];
}

/**
 * 文档浏览器向主窗口页面请求地址时交来的条目。 / The entry a document viewer hands the main
 * window's page when it asks for an address.
 */
interface HxFileUrlRequest extends HxDocEntry {
  /** 条目在列表中的序号。 / The entry's index in the list. */
  index: number;
  /** 请求的文档浏览器；回答时原样带回。 / The asking viewer; keep it in the answer. */
  _form: string;
}

// ---- replies / 回复 -----------------------------------------------------------------------

/** 回复信封。 / The reply envelope. */
interface HxEnvelope<Request = unknown> {
  /** 解析后的请求；请求不是 JSON 时为 null。 / The parsed request; null when it was not JSON. */
  _data: Request | null;
  /** 0 成功，1 失败；部分函数不带。 / 0 success, 1 failure; absent for some functions. */
  errcode?: 0 | 1;
  /** 失败原因。 / Why the call failed. */
  errmsg?: string;
}

/** getItem 的回复。 / The reply of getItem. */
interface HxGetItemReply extends HxEnvelope<HxItemRequest> {
  /** 读回的文本（每行以 CR LF 结尾）。 / The text read back (each line ends with CR LF). */
  content?: string;
}

/** existItem、rmItem 的回复。 / The reply of existItem and rmItem. */
interface HxItemFlagReply extends HxEnvelope<HxItemRequest> {
  /** existItem：项是否存在；rmItem：删除后项是否仍在。 / existItem: whether the item exists; rmItem: whether it is still there after removal. */
  content?: boolean;
}

/** apiVersion 的回复。 / The reply of apiVersion. */
interface HxVersionReply extends HxEnvelope {
  /** 接口版本 "20180915150505"。 / The API version "20180915150505". */
  version?: string;
}

/** sayHelloword 的回复。 / The reply of sayHelloword. */
interface HxHelloReply extends HxEnvelope {
  /** 问候文本。 / The greeting. */
  value?: string;
}

/** 设备信息记录（没有 errcode）。 / The device record (no errcode). */
interface HxDeviceRecord {
  _data: unknown;
  supportSyncMethod: boolean;
  useWKWebView: boolean;
  jailbreak: boolean;
  channel: string;
  debug: boolean;
  appParam: string;
  appId: string;
  developVersion: string;
  version: string;
  appVersion: string;
  appName: string;
  systemType: string;
  systemVersion: string;
  deviceId: string;
  deviceModel: string;
  deviceName: string;
  uiMode: string;
  apptype: string;
  operator: string;
  iOS7StatusBarAppearance: boolean;
  statusBarAppearance: boolean;
  hxdeviceid: string;
  deviceToken: string;
}

/** `$hxapi.currCallBack` 收到的回复：对象或文本。 / A reply `$hxapi.currCallBack` gets: an object or a text. */
type HxReply = HxEnvelope | HxDeviceRecord | string;

/**
 * `hxapi.invoke` 在回复的 errcode 为 1 时以此拒绝。 / What `hxapi.invoke` rejects with when the
 * reply's errcode is 1.
 */
interface HxInvokeError extends Error {
  /** 总是 1。 / Always 1. */
  errcode: 1;
  /** 与 message 相同。 / The same as message. */
  errmsg: string;
  /** 回复中的 "_data"（解析后的请求）。 / The reply's "_data" (the parsed request). */
  data: unknown;
  /** 整个回复信封。 / The whole reply envelope. */
  reply: HxEnvelope;
}

// ---- hxapi --------------------------------------------------------------------------------

/**
 * 页面接口。转发的函数立即返回，回复稍后经 `$hxapi.currCallBack` 到达；同步函数直接返回回复文本；
 * `invoke` 返回该次调用自己的回复的 Promise。
 *
 * The page API. Forwarded functions return at once and their reply arrives later through
 * `$hxapi.currCallBack`; synchronous ones return the reply text; `invoke` returns a promise of
 * that very call's reply.
 */
interface HxApi {
  /** 连通测试，返回 "222"。 / Connection test: returns "222". */
  test(): string;
  /** 接口版本；先弹出两个提示框，回复 HxVersionReply。 / API version; shows two boxes first, replies HxVersionReply. */
  apiVersion(data?: string): void;
  /** 问候，回复 HxHelloReply。 / A greeting; replies HxHelloReply. */
  sayHelloword(data?: string): void;
  /** 退出程序。 / Ends the program. */
  exitApp(): string;
  /** 保存本地项（JSON 文本的 HxSetItemRequest）。 / Stores a local item (HxSetItemRequest as JSON text). */
  setItem(data: string): string;
  /** 读取本地项，回复 HxGetItemReply。 / Reads a local item; replies HxGetItemReply. */
  getItem(data: string): string;
  /** 删除本地项，回复 HxItemFlagReply。 / Removes a local item; replies HxItemFlagReply. */
  rmItem(data: string): string;
  /** 本地项是否存在，回复 HxItemFlagReply。 / Whether a local item exists; replies HxItemFlagReply. */
  existItem(data: string): string;
  /** 设备串，以文本回复。 / The device string, replied as text. */
  getDeviceStr(): string;
  /** 设备编号，以文本回复。 / The device id, replied as text. */
  getDeviceId(): string;
  /** 本应用的设备编号，以文本回复。 / This application's device id, replied as text. */
  getHXDeviceId(): string;
  /** 设备信息，回复 HxDeviceRecord。 / Device information; replies HxDeviceRecord. */
  getHXDeviceInfo(data?: string): string;
  /** 在命名窗口中执行脚本（HxExecScriptRequest）。 / Runs script in a named window (HxExecScriptRequest). */
  execScript(data: string): string;
  /** 文本的 MD5（32 位大写十六进制），以文本回复。 / MD5 of a text (32 upper-case hex digits), replied as text. */
  MD5(data: string): string;
  /** 直接返回文本的 MD5。 / Returns the MD5 of a text directly. */
  MD5Sync(data: string): string;
  /** 保留接口，回复空文本。 / Reserved; replies the empty text. */
  fileCache(data: string): string;
  /** 保留接口，回复空文本。 / Reserved; replies the empty text. */
  fileIsCached(data: string): string;
  /** 保留接口，回复空文本。 / Reserved; replies the empty text. */
  localFileIsExists(data: string): string;
  /** 保留接口，回复空文本。 / Reserved; replies the empty text. */
  fileSaveAs(data: string): string;
  /** 打开文档（HxOpenFileRequest），地址先下载。 / Opens a document (HxOpenFileRequest); addresses are downloaded first. */
  openFile(data: string): string;
  /** 打开文档浏览器（HxDocBrowserRequest）。 / Opens a document viewer (HxDocBrowserRequest). */
  showDocBrowser(data: string): string;
  /** 回答 `$hxMsgTool.getFileUrl`：带 "_form" 与 "url" 的条目。 / Answers `$hxMsgTool.getFileUrl`: the entry with "_form" and "url". */
  afterGetFileUrl(data: string): string;
  /** 保留接口，直接返回空文本。 / Reserved; returns the empty text directly. */
  localFileIsExistsSync(data: string): string;
  /** 保存本地项，直接返回回复信封文本。 / Stores a local item; returns the envelope text directly. */
  setItemSync(data: string): string;
  /** 读取本地项，直接返回回复信封文本。 / Reads a local item; returns the envelope text directly. */
  getItemSync(data: string): string;
  /** 删除本地项，直接返回回复信封文本。 / Removes a local item; returns the envelope text directly. */
  rmItemSync(data: string): string;
  /** 本地项是否存在，直接返回回复信封文本。 / Whether a local item exists; returns the envelope text directly. */
  existItemSync(data: string): string;

  // invoke: 请求可以是对象（转为 JSON 文本）或文本；信封与设备信息以对象兑现，其余以文本兑现；
  // errcode 为 1 时以 HxInvokeError 拒绝。回复不经过 `$hxapi.currCallBack`。
  // invoke: the request is an object (sent as JSON text) or a text; envelopes and the device
  // record resolve as objects, everything else as text; errcode 1 rejects with HxInvokeError.
  // Replies never reach `$hxapi.currCallBack`.

  /** 连通测试，兑现 "222"。 / Connection test: resolves "222". */
  invoke(name: 'test'): Promise<string>;
  /** 接口版本（先弹出两个提示框）。 / API version (shows two boxes first). */
  invoke(name: 'apiVersion', data?: object | string): Promise<HxVersionReply>;
  /** 问候。 / A greeting. */
  invoke(name: 'sayHelloword', data?: object | string): Promise<HxHelloReply>;
  /** 退出程序；通常等不到回复。 / Ends the program; the reply rarely arrives. */
  invoke(name: 'exitApp'): Promise<HxEnvelope>;
  /** 保存本地项。 / Stores a local item. */
  invoke(name: 'setItem', data: HxSetItemRequest | string): Promise<HxEnvelope<HxSetItemRequest>>;
  /** 读取本地项；项不存在时以 "键值未设置！" 拒绝。 / Reads a local item; rejects with "键值未设置！" when it is missing. */
  invoke(name: 'getItem', data: HxItemRequest | string): Promise<HxGetItemReply>;
  /** 删除本地项；项不存在时拒绝。 / Removes a local item; rejects when it is missing. */
  invoke(name: 'rmItem', data: HxItemRequest | string): Promise<HxItemFlagReply>;
  /** 本地项是否存在（content）。 / Whether a local item exists (content). */
  invoke(name: 'existItem', data: HxItemRequest | string): Promise<HxItemFlagReply>;
  /** 设备串。 / The device string. */
  invoke(name: 'getDeviceStr'): Promise<string>;
  /** 设备编号。 / The device id. */
  invoke(name: 'getDeviceId'): Promise<string>;
  /** 本应用的设备编号。 / This application's device id. */
  invoke(name: 'getHXDeviceId'): Promise<string>;
  /** 设备信息（约需十个外部命令的时间）。 / Device information (takes about ten external commands). */
  invoke(name: 'getHXDeviceInfo', data?: object | string): Promise<HxDeviceRecord>;
  /** 在命名窗口中执行脚本。 / Runs script in a named window. */
  invoke(name: 'execScript', data: HxExecScriptRequest | string): Promise<HxEnvelope<HxExecScriptRequest>>;
  /** 文本的 MD5。 / MD5 of a text. */
  invoke(name: 'MD5', data: string): Promise<string>;
  /** 文本的 MD5（同步函数，立即兑现）。 / MD5 of a text (synchronous, resolves at once). */
  invoke(name: 'MD5Sync', data: string): Promise<string>;
  /** 保留接口，兑现空文本。 / Reserved; resolves the empty text. */
  invoke(name: 'fileCache', data?: object | string): Promise<''>;
  /** 保留接口，兑现空文本。 / Reserved; resolves the empty text. */
  invoke(name: 'fileIsCached', data?: object | string): Promise<''>;
  /** 保留接口，兑现空文本。 / Reserved; resolves the empty text. */
  invoke(name: 'localFileIsExists', data?: object | string): Promise<''>;
  /** 保留接口，兑现空文本。 / Reserved; resolves the empty text. */
  invoke(name: 'fileSaveAs', data?: object | string): Promise<''>;
  /** 打开文档；失败时拒绝（如 "传入路径“…”不存在，无法打开！"）。 / Opens a document; rejects on failure. */
  invoke(name: 'openFile', data: HxOpenFileRequest | string): Promise<HxEnvelope<HxOpenFileRequest>>;
  /** 打开文档浏览器。 / Opens a document viewer. */
  invoke(name: 'showDocBrowser', data: HxDocBrowserRequest | string): Promise<HxEnvelope<HxDocBrowserRequest>>;
  /** 回答 `$hxMsgTool.getFileUrl`。 / Answers `$hxMsgTool.getFileUrl`. */
  invoke(name: 'afterGetFileUrl', data: HxFileUrlRequest | string): Promise<HxEnvelope<HxFileUrlRequest>>;
  /** 保留接口（同步），兑现空文本。 / Reserved (synchronous); resolves the empty text. */
  invoke(name: 'localFileIsExistsSync', data?: object | string): Promise<''>;
  /** 保存本地项（同步，立即兑现）。 / Stores a local item (synchronous, resolves at once). */
  invoke(name: 'setItemSync', data: HxSetItemRequest | string): Promise<HxEnvelope<HxSetItemRequest>>;
  /** 读取本地项（同步）。 / Reads a local item (synchronous). */
  invoke(name: 'getItemSync', data: HxItemRequest | string): Promise<HxGetItemReply>;
  /** 删除本地项（同步）。 / Removes a local item (synchronous). */
  invoke(name: 'rmItemSync', data: HxItemRequest | string): Promise<HxItemFlagReply>;
  /** 本地项是否存在（同步）。 / Whether a local item exists (synchronous). */
  invoke(name: 'existItemSync', data: HxItemRequest | string): Promise<HxItemFlagReply>;
}

/** HXKavrin 在每个框架中提供的页面接口。 / The page API HXKavrin gives every frame. */
declare var hxapi: HxApi;

// ---- what the page defines / 页面需要定义的 ------------------------------------------------

/** 转发函数的回复处理者，由页面定义。 / The handler of forwarded replies, defined by the page. */
interface HxPageCallbacks {
  /**
   * 每个转发调用的回复调用一次，在调用所在窗口的主框架中：信封与设备信息为对象，其余为文本。
   * 回复不带调用编号（请改用 `hxapi.invoke`）。
   *
   * Called once per forwarded call's reply, in the main frame of the calling window: envelopes
   * and the device record as objects, everything else as text. Replies carry no call number
   * (use `hxapi.invoke` for that).
   */
  currCallBack(reply: HxReply): void;
}

/** 主窗口页面为文档浏览器解析地址。 / The main window's page resolving addresses for viewers. */
interface HxMessageTool {
  /**
   * 文档浏览器切换文档时调用：解析条目的地址后以保留 "_form"、带 "url" 的条目调用
   * `hxapi.afterGetFileUrl`。
   *
   * Called when a document viewer switches documents: resolve the entry's address, then call
   * `hxapi.afterGetFileUrl` with the entry, keeping "_form" and carrying the address in "url".
   */
  getFileUrl(entry: HxFileUrlRequest): void;
}

declare var $hxapi: HxPageCallbacks;
declare var $hxMsgTool: HxMessageTool;
