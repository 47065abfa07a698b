#pragma once

// The window's own fixed texts, in UTF-8 for Qt. The texts a run or an export also uses
// (captions of the button and the counter, the messages) come from the engine.
namespace tavrinel::app::texts {

inline constexpr char kKeywordLabel[] = "关键字：";
inline constexpr char kPageCountLabel[] = "页数：";
inline constexpr char kInitialKeyword[] = "Morvesk";
inline constexpr char kInitialPageCount[] = "10";
inline constexpr char kAutoScroll[] = "滚动显示";
inline constexpr char kMenuTitle[] = "菜单";
inline constexpr char kExportDomains[] = "导出域名";
inline constexpr char kExportFullInfo[] = "导出完整信息";
inline constexpr char kDeleteAll[] = "全部删除";
// Asked before "全部删除" empties a list that has rows.
inline constexpr char kDeleteAllQuestion[] = "确定删除全部结果？";
// Below the inputs, right: how many rows the list holds (%1).
inline constexpr char kRowCount[] = "共 %1 条";
// A double-clicked address that no browser could be started for, followed by a line with it.
inline constexpr char kNoBrowser[] = "无法打开浏览器：";

// Messages about the results database the settings file names (db), followed by a line with
// the file or the error.
inline constexpr char kDatabaseUnavailable[] = "无法打开结果数据库，本次采集结果不会记录：";
inline constexpr char kDatabaseWriteFailed[] = "无法写入结果数据库，采集已停止：";
inline constexpr char kKeywordAlreadyHarvested[] = "该关键字已采集完毕，结果在数据库中：";
// A kept keyword that cannot go on from the database, followed by a line saying why.
inline constexpr char kKeywordCannotResume[] = "该关键字无法从数据库中继续采集：";
// The popup menu's items for the database: open one, start one, and export from it.
inline constexpr char kOpenDatabase[] = "打开数据库…";
inline constexpr char kNewDatabase[] = "新建数据库…";
inline constexpr char kNewDatabaseName[] = "results.db";
inline constexpr char kExportDatabaseDomains[] = "从数据库导出域名…";
inline constexpr char kExportDatabaseRows[] = "从数据库导出完整信息…";
// A database chosen in the window that cannot be used, followed by a line saying why; the one
// in use before stays in use.
inline constexpr char kDatabaseOpenFailed[] = "无法打开结果数据库：";

// Column titles of the results list, in column order.
inline constexpr const char* kColumnTitles[] = {"Id", "标题", "页面地址", "域名"};
inline constexpr int kColumnWidths[] = {40, 140, 250, 150};

// The save dialog's kinds of file, in Qt's "description (patterns)" form: first the system's
// text, "文本文件（*.txt）|*.txt", then the same lines in UTF-8, then comma-separated values.
inline constexpr char kExportFileFilter[] = "文本文件（*.txt）(*.txt)";
inline constexpr char kExportUtf8Filter[] = "文本文件 UTF-8（*.txt）(*.txt)";
inline constexpr char kExportCsvFilter[] = "CSV 文件 UTF-8（*.csv）(*.csv)";
inline constexpr char kExportDefaultSuffix[] = "txt";
inline constexpr char kExportCsvSuffix[] = "csv";
// The kind of export in the file name the dialog proposes: KEYWORD_KIND_YYYYMMDD.txt.
inline constexpr char kExportKindDomains[] = "域名";
inline constexpr char kExportKindRows[] = "完整信息";
// An export asked of an empty list.
inline constexpr char kNothingToExport[] = "列表中没有结果，无可导出的内容";

// The keyword list panel: its switch, its columns, its controls and the states of a keyword.
inline constexpr char kListSwitch[] = "关键字列表";
inline constexpr const char* kListColumnTitles[] = {"关键字", "状态", "页", "条"};
inline constexpr char kListAddPlaceholder[] = "添加关键字（回车确认，可粘贴多行）";
inline constexpr char kListImport[] = "导入…";
inline constexpr char kListRemove[] = "删除所选";
inline constexpr char kListClear[] = "清空列表";
inline constexpr char kListCount[] = "共 %1 个关键字";
inline constexpr char kListPending[] = "待采集";
inline constexpr char kListRunning[] = "采集中";
inline constexpr char kListDone[] = "已完成";
inline constexpr char kListBlocked[] = "受阻";
inline constexpr char kListStopped[] = "已停止";
inline constexpr char kListFailed[] = "失败";
// The menu of a keyword in the list: go on past a finished keyword's pages, or start it over.
inline constexpr char kListExtend[] = "采集更多页";
inline constexpr char kListHarvestAgain[] = "重新采集";
inline constexpr char kListNoMorePages[] = "该关键字已到最后一页，没有更多页可采集";
// %1: the pages the database keeps of the keyword.
inline constexpr char kListExtendHow[] =
    "该关键字已采集 %1 页，将从下一页继续：请把“页数”设为大于 %1 的数，然后开始";
// %1: the rows the database keeps of the keyword.
inline constexpr char kListHarvestAgainQuestion[] =
    "重新采集将删除数据库中该关键字的 %1 条结果，确定吗？";
// A keyword of a shared database: its rows are the other harvesters' as well.
inline constexpr char kListHarvestAgainShared[] =
    "共享数据库中的关键字不能在此重新采集：其结果也属于其他采集端";
// A keyword of a shared database's queue left to another harvester: the verification page here,
// or its claim taken over after this window lost touch with the database.
inline constexpr char kQueueHandedOn[] = "在此遇到验证页面，已交给其他采集端";
inline constexpr char kQueueTakenOver[] = "已由其他采集端接手";
// A database that could not be read or written at a click, followed by a line saying why.
inline constexpr char kDatabaseFailed[] = "结果数据库出错：";
// The one box at the end of a list's run, before "采集已停止".
inline constexpr char kListEnded[] =
    "列表采集结束：已完成 %1，受阻 %2，已停止 %3，失败 %4，待采集 %5";
// A keyword file that could not be imported, followed by a line saying why.
inline constexpr char kListImportFailed[] = "无法导入关键字文件：";
inline constexpr char kKeywordFileFilter[] = "关键字文件（*.txt）(*.txt)";
inline constexpr char kAnyFileFilter[] = "所有文件 (*)";

// The status line under the lists: the database runs record into, and the run under way.
inline constexpr char kStatusDatabase[] = "数据库：%1";
inline constexpr char kStatusNoDatabase[] = "数据库：未使用";
inline constexpr char kStatusProgress[] = "本次：%1 页，用时 %2";
// After the run's pages and time: the requests to the engine, and a wait before the next one.
inline constexpr char kStatusRequests[] = "，请求 %1 次";
inline constexpr char kStatusWaiting[] = "，等待 %1 秒";
// With a proxies list: its identities ready, cooling (with when the first is back) and dead.
inline constexpr char kStatusIdentities[] = "，身份：就绪 %1，冷却 %2，失效 %3";
inline constexpr char kStatusIdentitiesBack[] =
    "，身份：就绪 %1，冷却 %2（%3 秒后恢复一个），失效 %4";
// The proxies list in force cannot be used, followed by a line saying why; nothing runs.
inline constexpr char kIdentitiesUnusable[] = "代理列表无法使用，请在“设置”中修改：";
// A run ended as every identity's proxy or address failed, followed by their names.
inline constexpr char kNoIdentityLeft[] = "所有身份都已失效（代理或地址不可用）：";
// The settings dialog: the menu item that opens it, its title and rows, and its notes.
inline constexpr char kSettingsMenuItem[] = "设置…";
inline constexpr char kSettingsTitle[] = "设置";
inline constexpr char kSettingsFile[] = "设置文件：";
inline constexpr char kSettingsNoFile[] = "未读取设置文件（--no-config），设置无法保存。";
inline constexpr char kSettingsProfile[] = "搜索方式：";
inline constexpr char kSettingsPerPage[] = "每页结果数：";
inline constexpr char kSettingsDefault[] = "默认";
inline constexpr char kSettingsParallel[] = "并行请求数：";
inline constexpr char kSettingsDelay[] = "请求间隔（秒，最小-最大）：";
inline constexpr char kSettingsCooldown[] = "冷却时间（秒）：";
inline constexpr char kSettingsRetries[] = "重试次数：";
inline constexpr char kSettingsProxies[] = "代理身份（每行一个）：";
inline constexpr char kSettingsCookieFile[] = "Cookie 文件：";
inline constexpr char kSettingsDatabase[] = "结果数据库：";
inline constexpr char kSettingsTimeRange[] = "时间范围：";
inline constexpr char kSettingsSite[] = "站点：";
inline constexpr char kSettingsLanguage[] = "界面语言：";
inline constexpr char kSettingsLanguageAuto[] = "自动";
// Each language by its own name, whatever the face.
inline constexpr char kSettingsLanguageChinese[] = "简体中文";
inline constexpr char kSettingsLanguageEnglish[] = "English";
inline constexpr char kSettingsBrowse[] = "浏览…";
// After a setting that an option or the environment decides, which the dialog cannot change.
inline constexpr char kSettingsFromOption[] = "（来自命令行）";
inline constexpr char kSettingsFromEnvironment[] = "（来自环境变量）";
inline constexpr char kSettingsWhen[] =
    "搜索方式、每页结果数、并行请求数、请求间隔、冷却时间、重试次数、身份、时间范围和站点"
    "从下一次采集起生效，其余设置在下次启动时生效。";
// Followed by a line with the settings file's fault, in the parser's words.
inline constexpr char kSettingsNotSaved[] = "设置未保存：";
inline constexpr char kSettingsNotApplied[] = "设置已保存，但无法生效：";
inline constexpr char kCookieFileFilter[] = "Cookie 文件（*.txt）(*.txt)";
inline constexpr char kDatabaseFileFilter[] = "SQLite 数据库（*.db *.sqlite）(*.db *.sqlite)";
inline constexpr char kSettingsDatabaseExample[] = "results.db 或 postgresql://…";

// Control names, which tests and accessibility tools find the controls by.
namespace names {
inline constexpr char kKeywordEdit[] = "编辑框_关键字";
inline constexpr char kPageCountEdit[] = "编辑框_页数";
inline constexpr char kStartButton[] = "按钮_开始";
inline constexpr char kPageCounter[] = "标签_当前页";
inline constexpr char kAutoScrollBox[] = "选择框_滚动显示";
inline constexpr char kAutoScrollTimer[] = "时钟_刷新显示";
inline constexpr char kResultsList[] = "超级列表框_显示";
inline constexpr char kExportDialog[] = "通用对话框1";
inline constexpr char kMenu[] = "菜单";
inline constexpr char kKeywordLabel[] = "标签1";
inline constexpr char kPageCountLabel[] = "标签2";
inline constexpr char kRowCountLabel[] = "标签_行数";
inline constexpr char kListSwitch[] = "按钮_关键字列表";
inline constexpr char kListPanel[] = "面板_关键字列表";
inline constexpr char kListView[] = "列表_关键字";
inline constexpr char kListAddEdit[] = "编辑框_添加关键字";
inline constexpr char kListMenu[] = "菜单_关键字";
inline constexpr char kDatabaseLabel[] = "标签_数据库";
inline constexpr char kProgressLabel[] = "标签_进度";
inline constexpr char kSettingsDialog[] = "对话框_设置";
// Followed by the key of the settings file the control edits: "设置_delay".
inline constexpr char kSettingPrefix[] = "设置_";
}  // namespace names

}  // namespace tavrinel::app::texts
