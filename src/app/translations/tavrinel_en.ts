<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Tavrinel</name>
    <message>
        <source>关键字：</source>
        <translation>Keyword:</translation>
    </message>
    <message>
        <source>页数：</source>
        <translation>Pages:</translation>
    </message>
    <message>
        <source>滚动显示</source>
        <translation>Auto-scroll</translation>
    </message>
    <message>
        <source>菜单</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>导出域名</source>
        <translation>Export domains</translation>
    </message>
    <message>
        <source>导出完整信息</source>
        <translation>Export full rows</translation>
    </message>
    <message>
        <source>全部删除</source>
        <translation>Delete all</translation>
    </message>
    <message>
        <source>确定删除全部结果？</source>
        <translation>Delete all results?</translation>
    </message>
    <message>
        <source>共 %1 条</source>
        <translation>%1 rows</translation>
    </message>
    <message>
        <source>无法打开浏览器：</source>
        <translation>No browser could be started for the address:</translation>
    </message>
    <message>
        <source>无法打开结果数据库，本次采集结果不会记录：</source>
        <translation>The results database cannot be opened; this harvest will not be recorded:</translation>
    </message>
    <message>
        <source>无法写入结果数据库，采集已停止：</source>
        <translation>The results database cannot be written; the harvest has stopped:</translation>
    </message>
    <message>
        <source>该关键字已采集完毕，结果在数据库中：</source>
        <translation>This keyword is harvested to its end; its results are in the database:</translation>
    </message>
    <message>
        <source>该关键字无法从数据库中继续采集：</source>
        <translation>This keyword cannot go on from the database:</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>页面地址</source>
        <translation>Landing address</translation>
    </message>
    <message>
        <source>域名</source>
        <translation>Domain</translation>
    </message>
    <message>
        <source>文本文件（*.txt）(*.txt)</source>
        <translation>Text files, GB18030 (*.txt)</translation>
    </message>
    <message>
        <source>文本文件 UTF-8（*.txt）(*.txt)</source>
        <translation>Text files, UTF-8 (*.txt)</translation>
    </message>
    <message>
        <source>CSV 文件 UTF-8（*.csv）(*.csv)</source>
        <translation>CSV files, UTF-8 (*.csv)</translation>
    </message>
    <message>
        <source>完整信息</source>
        <translation>rows</translation>
    </message>
    <message>
        <source>列表中没有结果，无可导出的内容</source>
        <translation>The list holds no results; there is nothing to export.</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>当前页：</source>
        <translation>Page: </translation>
    </message>
    <message>
        <source> 已到最后一页</source>
        <translation> (the last page)</translation>
    </message>
    <message>
        <source>采集已停止</source>
        <translation>The harvest has stopped</translation>
    </message>
    <message>
        <source>1.IP被限制&#13;&#10;2.网络不稳定&#13;&#10;3.搜索的关键字无内容！</source>
        <translation>1. The address is blocked&#13;&#10;2. The network is unstable&#13;&#10;3. The keyword has no results!</translation>
    </message>
    <message>
        <source>请输入关键字</source>
        <translation>Please enter a keyword</translation>
    </message>
    <message>
        <source>请输入要采集的页数</source>
        <translation>Please enter the number of pages to harvest</translation>
    </message>
    <message>
        <source>信息：</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>导出成功.去重复后：</source>
        <translation>Exported. After removing repeats: </translation>
    </message>
    <message>
        <source> 个</source>
        <translation> lines</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>原因：</source>
        <translation>Cause: </translation>
    </message>
    <message>
        <source>网络故障</source>
        <translation>network failure</translation>
    </message>
    <message>
        <source>HTTP 错误</source>
        <translation>HTTP error</translation>
    </message>
    <message>
        <source>百度安全验证</source>
        <translation>Baidu security verification</translation>
    </message>
    <message>
        <source>无搜索结果</source>
        <translation>no results</translation>
    </message>
    <message>
        <source>无法识别的页面</source>
        <translation>a page that could not be read</translation>
    </message>
    <message>
        <source>没有下一页链接</source>
        <translation>no link to the next page</translation>
    </message>
    <message>
        <source>下一页地址不在搜索站点上，未请求：</source>
        <translation>The next page's address is not on the search site; not asked: </translation>
    </message>
    <message>
        <source>下一页地址不在搜索站点上</source>
        <translation>the next page's address is not on the search site</translation>
    </message>
    <message>
        <source>结果页 </source>
        <translation>The result page </translation>
    </message>
    <message>
        <source> 有 </source>
        <translation> has </translation>
    </message>
    <message>
        <source> 个条目，只采集前 </source>
        <translation> entries; only the first </translation>
    </message>
    <message>
        <source> 个，其余跳过</source>
        <translation> are harvested, the rest skipped</translation>
    </message>
    <message>
        <source>这是 SQLite 数据库，导出会毁掉它，请另选文件</source>
        <translation>this is an SQLite database, which the export would destroy; choose another file</translation>
    </message>
    <message>
        <source>关键字列表</source>
        <translation>Keyword list</translation>
    </message>
    <message>
        <source>关键字</source>
        <translation>Keyword</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>页</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>条</source>
        <translation>Rows</translation>
    </message>
    <message>
        <source>添加关键字（回车确认，可粘贴多行）</source>
        <translation>Add keywords (Enter adds; paste several lines)</translation>
    </message>
    <message>
        <source>导入…</source>
        <translation>Import…</translation>
    </message>
    <message>
        <source>删除所选</source>
        <translation>Remove selected</translation>
    </message>
    <message>
        <source>清空列表</source>
        <translation>Clear the list</translation>
    </message>
    <message>
        <source>共 %1 个关键字</source>
        <translation>%1 keywords</translation>
    </message>
    <message>
        <source>待采集</source>
        <translation>pending</translation>
    </message>
    <message>
        <source>采集中</source>
        <translation>running</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>done</translation>
    </message>
    <message>
        <source>受阻</source>
        <translation>blocked</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>列表采集结束：已完成 %1，受阻 %2，已停止 %3，失败 %4，待采集 %5</source>
        <translation>The list's harvest is over: %1 done, %2 blocked, %3 stopped, %4 failed, %5 pending</translation>
    </message>
    <message>
        <source>无法导入关键字文件：</source>
        <translation>The keyword file cannot be imported:</translation>
    </message>
    <message>
        <source>关键字文件（*.txt）(*.txt)</source>
        <translation>Keyword files (*.txt)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>数据库：%1</source>
        <translation>Database: %1</translation>
    </message>
    <message>
        <source>数据库：未使用</source>
        <translation>Database: none</translation>
    </message>
    <message>
        <source>本次：%1 页，用时 %2</source>
        <translation>This run: %1 pages, %2</translation>
    </message>
    <message>
        <source>设置…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>设置文件：</source>
        <translation>Settings file:</translation>
    </message>
    <message>
        <source>未读取设置文件（--no-config），设置无法保存。</source>
        <translation>No settings file is read (--no-config); the settings cannot be saved.</translation>
    </message>
    <message>
        <source>搜索方式：</source>
        <translation>Profile:</translation>
    </message>
    <message>
        <source>每页结果数：</source>
        <translation>Results per page:</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>并行请求数：</source>
        <translation>Parallel requests:</translation>
    </message>
    <message>
        <source>请求间隔（秒，最小-最大）：</source>
        <translation>Delay (seconds, MIN-MAX):</translation>
    </message>
    <message>
        <source>冷却时间（秒）：</source>
        <translation>Cool-down (seconds):</translation>
    </message>
    <message>
        <source>重试次数：</source>
        <translation>Retries:</translation>
    </message>
    <message>
        <source>代理身份（每行一个）：</source>
        <translation>Identities (one a line):</translation>
    </message>
    <message>
        <source>Cookie 文件：</source>
        <translation>Cookie file:</translation>
    </message>
    <message>
        <source>结果数据库：</source>
        <translation>Results database:</translation>
    </message>
    <message>
        <source>时间范围：</source>
        <translation>Time range:</translation>
    </message>
    <message>
        <source>站点：</source>
        <translation>Site:</translation>
    </message>
    <message>
        <source>界面语言：</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>浏览…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>（来自命令行）</source>
        <translation>(from the command line)</translation>
    </message>
    <message>
        <source>（来自环境变量）</source>
        <translation>(from the environment)</translation>
    </message>
    <message>
        <source>搜索方式、每页结果数、并行请求数、请求间隔、冷却时间、重试次数、身份、时间范围和站点从下一次采集起生效，其余设置在下次启动时生效。</source>
        <translation>Profile, results per page, parallel requests, delay, cool-down, retries, identities, time range and site apply from the next run; the other settings from the next start.</translation>
    </message>
    <message>
        <source>设置未保存：</source>
        <translation>The settings were not saved:</translation>
    </message>
    <message>
        <source>设置已保存，但无法生效：</source>
        <translation>The settings were saved but cannot take effect:</translation>
    </message>
    <message>
        <source>Cookie 文件（*.txt）(*.txt)</source>
        <translation>Cookie files (*.txt)</translation>
    </message>
    <message>
        <source>SQLite 数据库（*.db *.sqlite）(*.db *.sqlite)</source>
        <translation>SQLite databases (*.db *.sqlite)</translation>
    </message>
    <message>
        <source>results.db 或 postgresql://…</source>
        <translation>results.db or postgresql://…</translation>
    </message>
    <message>
        <source>打开数据库…</source>
        <translation>Open database…</translation>
    </message>
    <message>
        <source>新建数据库…</source>
        <translation>New database…</translation>
    </message>
    <message>
        <source>从数据库导出域名…</source>
        <translation>Export domains from the database…</translation>
    </message>
    <message>
        <source>从数据库导出完整信息…</source>
        <translation>Export full rows from the database…</translation>
    </message>
    <message>
        <source>无法打开结果数据库：</source>
        <translation>Cannot open the results database:</translation>
    </message>
    <message>
        <source>采集更多页</source>
        <translation>Harvest more pages</translation>
    </message>
    <message>
        <source>重新采集</source>
        <translation>Harvest again</translation>
    </message>
    <message>
        <source>该关键字已到最后一页，没有更多页可采集</source>
        <translation>This keyword has reached its last page; there are no more pages to harvest</translation>
    </message>
    <message>
        <source>该关键字已采集 %1 页，将从下一页继续：请把“页数”设为大于 %1 的数，然后开始</source>
        <translation>This keyword has %1 pages harvested and goes on from the next one: set Pages to a number above %1, then start</translation>
    </message>
    <message>
        <source>重新采集将删除数据库中该关键字的 %1 条结果，确定吗？</source>
        <translation>Harvesting again deletes this keyword's %1 rows from the database. Go on?</translation>
    </message>
    <message>
        <source>共享数据库中的关键字不能在此重新采集：其结果也属于其他采集端</source>
        <translation>A keyword of a shared database cannot be harvested again from here: its rows are the other harvesters' as well</translation>
    </message>
    <message>
        <source>在此遇到验证页面，已交给其他采集端</source>
        <translation>The verification page here: left to another harvester</translation>
    </message>
    <message>
        <source>已由其他采集端接手</source>
        <translation>Taken over by another harvester</translation>
    </message>
    <message>
        <source>结果数据库出错：</source>
        <translation>The results database failed:</translation>
    </message>
    <message>
        <source>，请求 %1 次</source>
        <translation>, %1 requests</translation>
    </message>
    <message>
        <source>，等待 %1 秒</source>
        <translation>, waiting %1 s</translation>
    </message>
    <message>
        <source>，身份：就绪 %1，冷却 %2，失效 %3</source>
        <translation>, identities: %1 ready, %2 cooling, %3 dead</translation>
    </message>
    <message>
        <source>，身份：就绪 %1，冷却 %2（%3 秒后恢复一个），失效 %4</source>
        <translation>, identities: %1 ready, %2 cooling (one back in %3 s), %4 dead</translation>
    </message>
    <message>
        <source>代理列表无法使用，请在“设置”中修改：</source>
        <translation>The proxies list cannot be used; change it under Settings:</translation>
    </message>
    <message>
        <source>所有身份都已失效（代理或地址不可用）：</source>
        <translation>Every identity is dead (its proxy or address failed):</translation>
    </message>
</context>
</TS>
