<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>pq::bus</name>
    <message>
        <source>等待</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>召测失败</source>
        <translation>Read failed</translation>
    </message>
    <message>
        <source>失联，重试中</source>
        <translation>Lost, retrying</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>Voltage (V)</translation>
    </message>
    <message>
        <source>电流(A)</source>
        <translation>Current (A)</translation>
    </message>
    <message>
        <source>有功功率   (W)</source>
        <translation>Active power (W)</translation>
    </message>
    <message>
        <source>无功功率(Var)
</source>
        <translation>Reactive power (var)
</translation>
    </message>
    <message>
        <source>视在功率(VA)</source>
        <translation>Apparent power (VA)</translation>
    </message>
    <message>
        <source>功率因数</source>
        <translation>Power factor</translation>
    </message>
    <message>
        <source>夹角(I-U)</source>
        <translation>Angle (I-U)</translation>
    </message>
    <message>
        <source>电压频率</source>
        <translation>Voltage frequency</translation>
    </message>
    <message>
        <source>电流频率</source>
        <translation>Current frequency</translation>
    </message>
    <message>
        <source>电压峰值+</source>
        <translation>Voltage peak+</translation>
    </message>
    <message>
        <source>电压峰值-</source>
        <translation>Voltage peak-</translation>
    </message>
    <message>
        <source>电流峰值+</source>
        <translation>Current peak+</translation>
    </message>
    <message>
        <source>电流峰值-</source>
        <translation>Current peak-</translation>
    </message>
    <message>
        <source>功率峰值+</source>
        <translation>Power peak+</translation>
    </message>
    <message>
        <source>功率峰值-</source>
        <translation>Power peak-</translation>
    </message>
    <message>
        <source>电压波峰系数</source>
        <translation>Voltage crest factor</translation>
    </message>
    <message>
        <source>电流波峰系数</source>
        <translation>Current crest factor</translation>
    </message>
    <message>
        <source>积分时间</source>
        <translation>Integration time</translation>
    </message>
    <message>
        <source>总有功电能</source>
        <translation>Total active energy</translation>
    </message>
    <message>
        <source>正有功电能</source>
        <translation>Import active energy</translation>
    </message>
    <message>
        <source>负有功电能</source>
        <translation>Export active energy</translation>
    </message>
    <message>
        <source>总安时</source>
        <translation>Total Ah</translation>
    </message>
    <message>
        <source>正安时</source>
        <translation>Import Ah</translation>
    </message>
    <message>
        <source>负安时</source>
        <translation>Export Ah</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>多表数据</source>
        <translation>Bus data</translation>
    </message>
</context>
<context>
    <name>pq::bus::frm_bus</name>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>最后正常召测</source>
        <translation>Last good poll</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>Voltage (V)</translation>
    </message>
    <message>
        <source>电流(A)</source>
        <translation>Current (A)</translation>
    </message>
    <message>
        <source>功率(W)</source>
        <translation>Power (W)</translation>
    </message>
    <message>
        <source>功率因数</source>
        <translation>Power factor</translation>
    </message>
    <message>
        <source>频率(Hz)</source>
        <translation>Freq. (Hz)</translation>
    </message>
    <message>
        <source>失败次数</source>
        <translation>Failures</translation>
    </message>
    <message>
        <source>多表巡检</source>
        <translation>Bus patrol</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Addresses:</translation>
    </message>
    <message>
        <source>例如：1,2,5 或 1-10；在“搜索仪表”中选用的仪表会加入此处</source>
        <translation>For example 1,2,5 or 1-10; instruments chosen in &quot;Find instruments&quot; are added here</translation>
    </message>
    <message>
        <source>延时(秒)：</source>
        <translation>Delay (s):</translation>
    </message>
    <message>
        <source>开始巡检</source>
        <translation>Start patrol</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>保存为Excel</source>
        <translation>Save as Excel</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>仪表</source>
        <translation>Instruments</translation>
    </message>
    <message>
        <source>所选仪表趋势</source>
        <translation>Trend of the chosen instrument</translation>
    </message>
    <message>
        <source>地址输入有误，例如：1,2,5 或 1-10（1-247）！</source>
        <translation>The addresses are not valid; for example 1,2,5 or 1-10 (1-247).</translation>
    </message>
    <message>
        <source>正在锁定页面并读取仪表型号…</source>
        <translation>Locking the page and reading the instrument models…</translation>
    </message>
    <message>
        <source>多表数据</source>
        <translation>Bus data</translation>
    </message>
    <message>
        <source>导出多表数据成功！</source>
        <translation>Bus data exported.</translation>
    </message>
    <message>
        <source>巡检中</source>
        <translation>Patrolling</translation>
    </message>
    <message>
        <source>巡检中；地址 %1 未应答页面锁定</source>
        <translation>Patrolling; address %1 did not answer the page lock</translation>
    </message>
    <message>
        <source>第 %1 轮用时 %2 ms，超过间隔 %3 ms：线路太慢，巡检周期已延长</source>
        <translation>Round %1 took %2 ms, more than the interval of %3 ms: the line is too slow, the patrol cycle is stretched</translation>
    </message>
    <message>
        <source>巡检中：第 %1 轮，用时 %2 ms</source>
        <translation>Patrolling: round %1 took %2 ms</translation>
    </message>
    <message>
        <source>巡检已停止</source>
        <translation>Patrol stopped</translation>
    </message>
    <message>
        <source>巡检结束</source>
        <translation>Patrol finished</translation>
    </message>
    <message>
        <source>仪表型号:</source>
        <translation>Instrument model: </translation>
    </message>
    <message>
        <source>软件版本:</source>
        <translation> Software version: </translation>
    </message>
    <message>
        <source>仪表已应答(不在参数页，型号未读出)</source>
        <translation>Instrument answered (not on the parameter page, model not read)</translation>
    </message>
</context>
<context>
    <name>pq::journal_window</name>
    <message>
        <source>电能质量报告</source>
        <translation>Power quality report</translation>
    </message>
    <message>
        <source>标称相电压(V)</source>
        <translation>Nominal phase voltage (V)</translation>
    </message>
    <message>
        <source>标称相电压(V)：</source>
        <translation>Nominal phase voltage (V):</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>标准：</source>
        <translation>Standard:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存电能质量报告</source>
        <translation>Save the power quality report</translation>
    </message>
    <message>
        <source>巡检</source>
        <translation>Patrol</translation>
    </message>
    <message>
        <source>数据记录</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>谐波</source>
        <translation>Harmonics</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>进行中</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>Voltage (V)</translation>
    </message>
    <message>
        <source>电流(A)</source>
        <translation>Current (A)</translation>
    </message>
    <message>
        <source>功率(W)</source>
        <translation>Power (W)</translation>
    </message>
    <message>
        <source>无功(Var)</source>
        <translation>Reactive (var)</translation>
    </message>
    <message>
        <source>视在(Va)</source>
        <translation>Apparent (VA)</translation>
    </message>
    <message>
        <source>功率因数</source>
        <translation>Power factor</translation>
    </message>
    <message>
        <source>电压频率</source>
        <translation>Voltage frequency</translation>
    </message>
    <message>
        <source>积分时间</source>
        <translation>Integration time</translation>
    </message>
    <message>
        <source>总有功电能</source>
        <translation>Total active energy</translation>
    </message>
    <message>
        <source>电压</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>有功功率</source>
        <translation>Active power</translation>
    </message>
    <message>
        <source>无功功率</source>
        <translation>Reactive power</translation>
    </message>
    <message>
        <source>视在功率</source>
        <translation>Apparent power</translation>
    </message>
    <message>
        <source>夹角</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>电流频率</source>
        <translation>Current frequency</translation>
    </message>
    <message>
        <source>电压峰值+</source>
        <translation>Voltage peak+</translation>
    </message>
    <message>
        <source>电压峰值-</source>
        <translation>Voltage peak-</translation>
    </message>
    <message>
        <source>电流峰值+</source>
        <translation>Current peak+</translation>
    </message>
    <message>
        <source>电流峰值-</source>
        <translation>Current peak-</translation>
    </message>
    <message>
        <source>功率峰值+</source>
        <translation>Power peak+</translation>
    </message>
    <message>
        <source>功率峰值-</source>
        <translation>Power peak-</translation>
    </message>
    <message>
        <source>电压波峰系数</source>
        <translation>Voltage crest factor</translation>
    </message>
    <message>
        <source>电流波峰系数</source>
        <translation>Current crest factor</translation>
    </message>
    <message>
        <source>正有功电能</source>
        <translation>Import active energy</translation>
    </message>
    <message>
        <source>负有功电能</source>
        <translation>Export active energy</translation>
    </message>
    <message>
        <source>总安时</source>
        <translation>Total Ah</translation>
    </message>
    <message>
        <source>正安时</source>
        <translation>Import Ah</translation>
    </message>
    <message>
        <source>负安时</source>
        <translation>Export Ah</translation>
    </message>
    <message>
        <source>值26</source>
        <translation>Value 26</translation>
    </message>
    <message>
        <source>谐波采集 #%1</source>
        <translation>Harmonic capture #%1</translation>
    </message>
    <message>
        <source>标记的10分钟值：%1</source>
        <translation>Flagged 10-minute value: %1</translation>
    </message>
</context>
<context>
    <name>pq::journal_window::EventsDialog</name>
    <message>
        <source>事件与周评估 — 第%1次测量</source>
        <translation>Events and weekly assessment — run %1</translation>
    </message>
    <message>
        <source>标称相电压(V)</source>
        <translation>Nominal phase voltage (V)</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>单相供电</source>
        <translation>Single-phase supply</translation>
    </message>
    <message>
        <source>评估</source>
        <translation>Assess</translation>
    </message>
    <message>
        <source>标称相电压(V)：</source>
        <translation>Nominal phase voltage (V):</translation>
    </message>
    <message>
        <source>标准：</source>
        <translation>Standard:</translation>
    </message>
    <message>
        <source>周评估</source>
        <translation>Weekly assessment</translation>
    </message>
    <message>
        <source>事件</source>
        <translation>Events</translation>
    </message>
    <message>
        <source>没有这次测量</source>
        <translation>No such run</translation>
    </message>
    <message>
        <source>%1
10分钟值 %2 个，标记 %3 个（不计入统计）；%4；事件 %5 个。</source>
        <translation>%1
10-minute values: %2, flagged: %3 (not counted in the statistics); %4; events: %5.</translation>
    </message>
</context>
<context>
    <name>pq::journal_window::FeedController</name>
    <message>
        <source>没有测量日志</source>
        <translation>No measurement journal</translation>
    </message>
    <message>
        <source>上传到数据库：未开启</source>
        <translation>Push to database: off</translation>
    </message>
    <message>
        <source>上传到数据库：设置有误（%1）</source>
        <translation>Push to database: the setting cannot be used (%1)</translation>
    </message>
    <message>
        <source>上传到数据库：正在连接 %1</source>
        <translation>Push to database: connecting to %1</translation>
    </message>
    <message>
        <source>上传到数据库：正在上传，已上传 %1 点，最新 %2</source>
        <translation>Push to database: pushing, %1 points pushed, newest %2</translation>
    </message>
    <message>
        <source>上传到数据库：已同步，等待新数据（已上传 %1 点，最新 %2）</source>
        <translation>Push to database: up to date, waiting for new data (%1 points pushed, newest %2)</translation>
    </message>
    <message>
        <source>上传到数据库：出错，将重试（%1）</source>
        <translation>Push to database: failed, trying again (%1)</translation>
    </message>
</context>
<context>
    <name>pq::journal_window::FeedDialog</name>
    <message>
        <source>上传状态</source>
        <translation>Push state</translation>
    </message>
    <message>
        <source>上传到数据库</source>
        <translation>Push to database</translation>
    </message>
    <message>
        <source>开启上传</source>
        <translation>Push on</translation>
    </message>
    <message>
        <source>数据库地址</source>
        <translation>Database URL</translation>
    </message>
    <message>
        <source>http://主机:8086</source>
        <translation>http://host:8086</translation>
    </message>
    <message>
        <source>数据库名称</source>
        <translation>Database name</translation>
    </message>
    <message>
        <source>站点名称</source>
        <translation>Station name</translation>
    </message>
    <message>
        <source>默认为本机名</source>
        <translation>Default: host name</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>无用户名时使用令牌</source>
        <translation>Empty: a token is used</translation>
    </message>
    <message>
        <source>密钥文件</source>
        <translation>Secret file</translation>
    </message>
    <message>
        <source>仅本人可读的文件；空则读取环境变量</source>
        <translation>A file only you can read; empty: environment</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>URL:</translation>
    </message>
    <message>
        <source>数据库：</source>
        <translation>Database:</translation>
    </message>
    <message>
        <source>站点：</source>
        <translation>Station:</translation>
    </message>
    <message>
        <source>用户名：</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>密钥文件：</source>
        <translation>Secret file:</translation>
    </message>
    <message>
        <source>设置有误：%1</source>
        <translation>The setting cannot be used: %1</translation>
    </message>
    <message>
        <source>上传到数据库…</source>
        <translation>Push to database…</translation>
    </message>
    <message>
        <source>密码或令牌不保存在设置中：写在仅本人可读（chmod 600）的文件里，或设置环境变量 PQLINK_INFLUX_PASSWORD / PQLINK_INFLUX_TOKEN。</source>
        <translation>The password or token is not kept in the settings: write it in a file only you can read (chmod 600), or set the environment variable PQLINK_INFLUX_PASSWORD / PQLINK_INFLUX_TOKEN.</translation>
    </message>
</context>
<context>
    <name>pq::journal_window::TrendTools</name>
    <message>
        <source>%1天 %2</source>
        <translation>%1 d %2</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Curve</translation>
    </message>
    <message>
        <source>光标1</source>
        <translation>Cursor 1</translation>
    </message>
    <message>
        <source>光标2</source>
        <translation>Cursor 2</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>均方根</source>
        <translation>RMS</translation>
    </message>
    <message>
        <source>95%值</source>
        <translation>95% value</translation>
    </message>
    <message>
        <source>曲线…</source>
        <translation>Curves…</translation>
    </message>
    <message>
        <source>选择曲线</source>
        <translation>Choose curves</translation>
    </message>
    <message>
        <source>归一化</source>
        <translation>Normalised</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>Whole run</translation>
    </message>
    <message>
        <source>清除光标</source>
        <translation>Clear cursors</translation>
    </message>
    <message>
        <source>导出光标区间</source>
        <translation>Export cursor span</translation>
    </message>
    <message>
        <source>光标区间</source>
        <translation>Cursor span</translation>
    </message>
    <message>
        <source>左键单击放置光标1，右键单击放置光标2</source>
        <translation>Left-click places cursor 1, right-click cursor 2</translation>
    </message>
    <message>
        <source>光标区间统计</source>
        <translation>Cursor span statistics</translation>
    </message>
    <message>
        <source>光标1 %1  光标2 %2</source>
        <translation>Cursor 1 %1  Cursor 2 %2</translation>
    </message>
    <message>
        <source>  时长 %1  数据数 %2  中断 %3</source>
        <translation>  Duration %1  Polls %2  Interrupted %3</translation>
    </message>
</context>
<context>
    <name>pq::journal_window::TrendView</name>
    <message>
        <source>趋势</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>时间 (%1)</source>
        <translation>Time (%1)</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>归一化</source>
        <translation>Normalised</translation>
    </message>
    <message>
        <source>召测失败</source>
        <translation>Read failed</translation>
    </message>
    <message>
        <source>光标%1 %2</source>
        <translation>Cursor %1 %2</translation>
    </message>
</context>
<context>
    <name>pq::journal_window::frm_journal</name>
    <message>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>End</translation>
    </message>
    <message>
        <source>数据数</source>
        <translation>Polls</translation>
    </message>
    <message>
        <source>中断</source>
        <translation>Interrupted</translation>
    </message>
    <message>
        <source>正常结束</source>
        <translation>Ended cleanly</translation>
    </message>
    <message>
        <source>测量日志</source>
        <translation>Measurement journal</translation>
    </message>
    <message>
        <source>测量记录</source>
        <translation>Measurement runs</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Curve</translation>
    </message>
    <message>
        <source>电能质量报告</source>
        <translation>Power quality report</translation>
    </message>
    <message>
        <source>事件与周评估</source>
        <translation>Events and weekly assessment</translation>
    </message>
    <message>
        <source>电能质量统计</source>
        <translation>Power quality statistics</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>返回主界面</source>
        <translation>Back to main window</translation>
    </message>
    <message>
        <source>%1 至 %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>导出测量日志成功！</source>
        <translation>Measurement journal exported.</translation>
    </message>
    <message>
        <source>电能质量报告已保存！</source>
        <translation>Power quality report saved.</translation>
    </message>
    <message>
        <source>确定删除第%1次测量记录？删除后无法恢复！</source>
        <translation>Delete run %1? It cannot be restored.</translation>
    </message>
    <message>
        <source>该记录正在记录中，不能删除！</source>
        <translation>This run is being recorded and cannot be deleted.</translation>
    </message>
    <message>
        <source>组</source>
        <translation>Group</translation>
    </message>
</context>
<context>
    <name>pq::traffic</name>
    <message>
        <source>通讯 无</source>
        <translation>Link: none</translation>
    </message>
    <message>
        <source>通讯 %1/%2 正常</source>
        <translation>Link %1/%2 good</translation>
    </message>
    <message>
        <source>，超时 %1</source>
        <translation>, time-outs %1</translation>
    </message>
    <message>
        <source>，拒收 %1</source>
        <translation>, refused %1</translation>
    </message>
    <message>
        <source>，异常 %1</source>
        <translation>, exceptions %1</translation>
    </message>
    <message>
        <source>非法功能</source>
        <translation>Illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>Illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>Illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>Slave device failure</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Acknowledge</translation>
    </message>
    <message>
        <source>从站设备忙</source>
        <translation>Slave device busy</translation>
    </message>
    <message>
        <source>存储奇偶性差错</source>
        <translation>Memory parity error</translation>
    </message>
    <message>
        <source>网关路径不可用</source>
        <translation>Gateway path unavailable</translation>
    </message>
    <message>
        <source>网关目标设备无响应</source>
        <translation>Gateway target device failed to respond</translation>
    </message>
    <message>
        <source>未知异常</source>
        <translation>Unknown exception</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Good</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Time-out</translation>
    </message>
    <message>
        <source>应答不全</source>
        <translation>Short reply</translation>
    </message>
    <message>
        <source>CRC错误</source>
        <translation>CRC error</translation>
    </message>
    <message>
        <source>奇偶校验错</source>
        <translation>Parity error</translation>
    </message>
    <message>
        <source>地址不符</source>
        <translation>Wrong address</translation>
    </message>
    <message>
        <source>功能码不符</source>
        <translation>Wrong function code</translation>
    </message>
    <message>
        <source>字节数不符</source>
        <translation>Wrong byte count</translation>
    </message>
    <message>
        <source>回显不符</source>
        <translation>Wrong echo</translation>
    </message>
    <message>
        <source>异常码%1（%2）</source>
        <translation>Exception %1 (%2)</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>事务号不符</source>
        <translation>Wrong transaction ID</translation>
    </message>
    <message>
        <source>协议号不符</source>
        <translation>Wrong protocol ID</translation>
    </message>
    <message>
        <source>长度不符</source>
        <translation>Wrong length</translation>
    </message>
    <message>
        <source>Modbus TCP帧（网关可能工作在Modbus TCP模式）</source>
        <translation>Modbus TCP frame (gateway in Modbus TCP mode?)</translation>
    </message>
    <message>
        <source>RTU帧（转换器可能工作在透传模式）</source>
        <translation>RTU frame (converter in transparent mode?)</translation>
    </message>
    <message>
        <source>未发出</source>
        <translation>Not sent</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Tx</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>Rx</translation>
    </message>
    <message>
        <source>丢弃</source>
        <translation>Drop</translation>
    </message>
</context>
<context>
    <name>pq::traffic::TrafficLog</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Dir</translation>
    </message>
    <message>
        <source>尝试</source>
        <translation>Try</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Addr</translation>
    </message>
    <message>
        <source>功能码</source>
        <translation>Func</translation>
    </message>
    <message>
        <source>寄存器/数量</source>
        <translation>Reg/count</translation>
    </message>
    <message>
        <source>字节数</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>数值</source>
        <translation>Values</translation>
    </message>
    <message>
        <source>原始数据</source>
        <translation>Raw data</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>往返(ms)</source>
        <translation>RTT (ms)</translation>
    </message>
    <message>
        <source>%1 [事务号%2]</source>
        <translation>%1 [tid %2]</translation>
    </message>
</context>
<context>
    <name>pq::traffic::frm_traffic</name>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>正常应答</source>
        <translation>Good replies</translation>
    </message>
    <message>
        <source>拒收应答</source>
        <translation>Refused replies</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Time-outs</translation>
    </message>
    <message>
        <source>异常应答</source>
        <translation>Exception replies</translation>
    </message>
    <message>
        <source>通讯监视</source>
        <translation>Traffic monitor</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>查找十六进制，如 01 03</source>
        <translation>Find hex, e.g. 01 03</translation>
    </message>
    <message>
        <source>保存为Excel</source>
        <translation>Save as Excel</translation>
    </message>
    <message>
        <source>判定：</source>
        <translation>Verdict:</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>计数清零</source>
        <translation>Reset counts</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>查找内容须为十六进制字节，如 01 03 00 00</source>
        <translation>Find takes hex bytes, e.g. 01 03 00 00</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>（</source>
        <translation> (</translation>
    </message>
    <message>
        <source>异常码%1：%2</source>
        <translation>code %1: %2</translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>请求 %1&#x3000;正常应答 %2&#x3000;尝试 %3&#x3000;超时 %4&#x3000;CRC错误 %5
拒收应答 %6（%7）&#x3000;异常应答 %8%9
往返(ms) 最小 %10 平均 %11 P95 %12 最大 %13&#x3000;发送 %14 字节&#x3000;接收 %15 字节</source>
        <translation>Requests %1   Good replies %2   Attempts %3   Time-outs %4   CRC errors %5
Refused replies %6 (%7)   Exception replies %8%9
Round trip (ms) min %10 mean %11 P95 %12 max %13   Sent %14 bytes   Received %15 bytes</translation>
    </message>
    <message>
        <source>共 %1 帧（最多保留 %2 帧）</source>
        <translation>%1 frames (at most %2 kept)</translation>
    </message>
    <message>
        <source>，已丢弃较早的 %1 帧</source>
        <translation>, %1 older frames dropped</translation>
    </message>
    <message>
        <source>，已暂停：未记录 %1 帧</source>
        <translation>, paused: %1 frames not recorded</translation>
    </message>
    <message>
        <source>通讯记录</source>
        <translation>Traffic log</translation>
    </message>
    <message>
        <source>导出通讯记录成功！</source>
        <translation>Traffic log exported.</translation>
    </message>
</context>
</TS>
