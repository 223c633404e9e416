<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>pq::app</name>
    <message>
        <source>上次%1(%2开始)未正常结束，测量日志已保存%3个数据。是否在测量日志中查看？</source>
        <translation>The last %1 (started %2) did not end properly; the measurement journal has kept %3 values. View it in the measurement journal?</translation>
    </message>
    <message>
        <source>%1(当前)</source>
        <translation>%1(now)</translation>
    </message>
    <message>
        <source>%1(上次)</source>
        <translation>%1(last)</translation>
    </message>
    <message>
        <source>%1(前次)</source>
        <translation>%1(prev.)</translation>
    </message>
    <message>
        <source>通讯监视</source>
        <translation>Traffic monitor</translation>
    </message>
    <message>
        <source>测量日志</source>
        <translation>Measurement journal</translation>
    </message>
    <message>
        <source>搜索仪表</source>
        <translation>Find instruments</translation>
    </message>
    <message>
        <source>多表巡检</source>
        <translation>Bus patrol</translation>
    </message>
</context>
<context>
    <name>pq::app::ConnectionPanel</name>
    <message>
        <source>仪表设置</source>
        <translation>Instrument settings</translation>
    </message>
    <message>
        <source>相序</source>
        <translation>Phase sequence</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>网口</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>通讯端口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source> 设置..</source>
        <translation> Settings..</translation>
    </message>
    <message>
        <source>联机</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>IP：</source>
        <translation>IP:</translation>
    </message>
    <message>
        <source>Port：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>协议：</source>
        <translation>Protocol:</translation>
    </message>
    <message>
        <source>RTU透传</source>
        <translation>RTU pass-through</translation>
    </message>
    <message>
        <source>RTU透传：转换器工作在透传模式，RTU帧原样经TCP转发；
Modbus TCP：网关工作在Modbus TCP转RTU模式（通常端口502），地址即单元标识</source>
        <translation>RTU pass-through: the converter works in transparent mode and forwards RTU frames unchanged over TCP;
Modbus TCP: the gateway converts Modbus TCP to RTU (usually port 502); the address is the unit identifier</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
</context>
<context>
    <name>pq::app::LanguageChoice</name>
    <message>
        <source>语言：</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>As the system</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>下次启动时生效</source>
        <translation>Applies at the next start</translation>
    </message>
</context>
<context>
    <name>pq::app::LineStatusLabel</name>
    <message>
        <source>连接状态</source>
        <translation>Line status</translation>
    </message>
</context>
<context>
    <name>pq::app::LogPanel</name>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>至少应选择一条曲线！</source>
        <translation>Select at least one curve!</translation>
    </message>
</context>
<context>
    <name>pq::app::Session</name>
    <message>
        <source>无法读取设置文件 &quot;%1&quot;：%2。已使用默认设置；退出时原文件另存为 &quot;%3&quot;。</source>
        <translation>Cannot read the settings file "%1": %2. Default settings are used; on exit the file is kept as "%3".</translation>
    </message>
    <message>
        <source>电能质量分析-</source>
        <translation>Power quality analysis-</translation>
    </message>
</context>
<context>
    <name>pq::app::frm_main</name>
    <message>
        <source>控制</source>
        <translation>Control</translation>
    </message>
    <message>
        <source>巡检数据</source>
        <translation>Patrol data</translation>
    </message>
    <message>
        <source>延时    s</source>
        <translation>Delay    s</translation>
    </message>
    <message>
        <source>召测数据</source>
        <translation>Read data</translation>
    </message>
    <message>
        <source>召测谐波、波形</source>
        <translation>Read harmonics, waveform</translation>
    </message>
    <message>
        <source>召测波形数据</source>
        <translation>Read waveform data</translation>
    </message>
    <message>
        <source>召测数据记录</source>
        <translation>Read records</translation>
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
        <source>巡检读谐波：</source>
        <translation>Patrol harmonics:</translation>
    </message>
    <message>
        <source>巡检读谐波</source>
        <translation>Patrol harmonics</translation>
    </message>
    <message>
        <source>不读</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>每%1分钟</source>
        <translation>Every %1 min</translation>
    </message>
    <message>
        <source>请将显示设置为小字体(96dpi)!,避免显示不正确！</source>
        <translation>Please set the display to small fonts (96 dpi) so that the windows show correctly!</translation>
    </message>
    <message>
        <source>延时时间最大1分钟！</source>
        <translation>The delay is at most 1 minute!</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>导出常规数据成功！</source>
        <translation>Data exported!</translation>
    </message>
</context>
<context>
    <name>pq::feed</name>
    <message>
        <source>地址应为 http:// 或 https:// 开头的网址，且不含密码</source>
        <translation>The address must be a URL starting with http:// or https://, without a password</translation>
    </message>
    <message>
        <source>请填写数据库名称</source>
        <translation>Please enter the database name</translation>
    </message>
    <message>
        <source>密钥文件不可用：%1</source>
        <translation>The secret file cannot be used: %1</translation>
    </message>
    <message>
        <source>用户 %1 没有密码：请指定密钥文件或设置环境变量 %2</source>
        <translation>User %1 has no password: name a secret file or set the environment variable %2</translation>
    </message>
</context>
<context>
    <name>pq::frm_press</name>
    <message>
        <source>实验中，请等待15秒！</source>
        <translation>Please wait 15 seconds!</translation>
    </message>
    <message>
        <source>通讯</source>
        <translation>Communication</translation>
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
        <source>正在取消，请等待！</source>
        <translation>Cancelling, please wait!</translation>
    </message>
</context>
<context>
    <name>pq::link</name>
    <message>
        <source>通讯失败：%1次,继续吗？</source>
        <translation>Communication failed %1 times, continue?</translation>
    </message>
    <message>
        <source>召测页面信息失败！</source>
        <translation>Reading the page information failed!</translation>
    </message>
    <message>
        <source>页面位置为第%1页，请重新定位！</source>
        <translation>The instrument is on page %1; please set the page again!</translation>
    </message>
    <message>
        <source>网关可能工作在Modbus TCP模式，请将协议选为“Modbus TCP”（端口通常为502）。</source>
        <translation>The gateway may work in Modbus TCP mode: choose the protocol "Modbus TCP" (usually port 502).</translation>
    </message>
    <message>
        <source>转换器可能工作在透传模式，请将协议选为“RTU透传”。</source>
        <translation>The converter may work in transparent mode: choose the protocol "RTU pass-through".</translation>
    </message>
    <message>
        <source>锁定0页数据失败！</source>
        <translation>Locking page 0 failed!</translation>
    </message>
    <message>
        <source>没有权限打开串口 %1！请将用户 %2 加入 dialout 组（sudo usermod -aG dialout %2），注销并重新登录后再试。</source>
        <translation>No permission to open the serial port %1! Add user %2 to the group dialout (sudo usermod -aG dialout %2), log out and in again, then retry.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>pq::live</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>Voltage(V)</translation>
    </message>
    <message>
        <source>电流(A)</source>
        <translation>Current(A)</translation>
    </message>
    <message>
        <source>有功功率   (W)</source>
        <translation>Active power   (W)</translation>
    </message>
    <message>
        <source>无功功率(Var)
</source>
        <translation>Reactive power(var)
</translation>
    </message>
    <message>
        <source>视在功率(VA)</source>
        <translation>Apparent power(VA)</translation>
    </message>
    <message>
        <source>功率因数</source>
        <translation>Power factor</translation>
    </message>
    <message>
        <source>夹角(I-U)</source>
        <translation>Angle(I-U)</translation>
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
        <translation>Active energy import</translation>
    </message>
    <message>
        <source>负有功电能</source>
        <translation>Active energy export</translation>
    </message>
    <message>
        <source>总安时</source>
        <translation>Total Ah</translation>
    </message>
    <message>
        <source>正安时</source>
        <translation>Ah import</translation>
    </message>
    <message>
        <source>负安时</source>
        <translation>Ah export</translation>
    </message>
    <message>
        <source>电压(V):</source>
        <translation>U(V):</translation>
    </message>
    <message>
        <source>电流(A):</source>
        <translation>I(A):</translation>
    </message>
    <message>
        <source>功率(W)</source>
        <translation>P(W)</translation>
    </message>
    <message>
        <source>无功(Var)</source>
        <translation>Q(var)</translation>
    </message>
    <message>
        <source>视在(Va):</source>
        <translation>S(VA):</translation>
    </message>
    <message>
        <source>功率因数:</source>
        <translation>PF:</translation>
    </message>
    <message>
        <source>电压频率:</source>
        <translation>Frequency:</translation>
    </message>
    <message>
        <source>积分时间:</source>
        <translation>Int. time:</translation>
    </message>
    <message>
        <source>总有功电能:</source>
        <translation>Ep total:</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>正在重新建立连接…
断开于 %1</source>
        <translation>Reconnecting…
lost at %1</translation>
    </message>
    <message>
        <source>召测静态参数:进行中，请等待!</source>
        <translation>Reading data: please wait!</translation>
    </message>
    <message>
        <source>召测静态参数:失败!%1</source>
        <translation>Reading data: failed!%1</translation>
    </message>
</context>
<context>
    <name>pq::pqlink</name>
    <message>
        <source>%1，失败的轮询 %2 次</source>
        <translation>%1, failed polls %2</translation>
    </message>
    <message>
        <source>结论：合格</source>
        <translation>Verdict: compliant</translation>
    </message>
    <message>
        <source>结论：不合格</source>
        <translation>Verdict: non-compliant</translation>
    </message>
    <message>
        <source>10分钟值 %1 个，标记 %2 个；%3</source>
        <translation>10-minute values %1, flagged %2; %3</translation>
    </message>
    <message>
        <source>%1（按周评估，全程）：合格</source>
        <translation>%1 (weekly assessment, whole run): compliant</translation>
    </message>
    <message>
        <source>%1（按周评估，全程）：不合格</source>
        <translation>%1 (weekly assessment, whole run): non-compliant</translation>
    </message>
    <message>
        <source>事件 %1 个</source>
        <translation>Events %1</translation>
    </message>
</context>
<context>
    <name>pq::search</name>
    <message>
        <source>异常应答 %1</source>
        <translation>Exception reply %1</translation>
    </message>
    <message>
        <source>搜索中止：%1</source>
        <translation>Search aborted: %1</translation>
    </message>
    <message>
        <source>未找到仪表！</source>
        <translation>No instrument found!</translation>
    </message>
    <message>
        <source>仪表已应答(不在参数页，型号未读出)</source>
        <translation>Instrument replied (not on its parameter page, model not read)</translation>
    </message>
    <message>
        <source>仪表型号:%1软件版本:%2</source>
        <translation>Instrument model: %1, software version: %2</translation>
    </message>
</context>
<context>
    <name>pq::search::frm_search</name>
    <message>
        <source>搜索仪表</source>
        <translation>Find instruments</translation>
    </message>
    <message>
        <source>地址范围：</source>
        <translation>Address range:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>找到第一台即停止</source>
        <translation>Stop at the first instrument found</translation>
    </message>
    <message>
        <source>开始搜索</source>
        <translation>Start search</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>使用所选仪表</source>
        <translation>Use selected instrument</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>找到的仪表</source>
        <translation>Instruments found</translation>
    </message>
    <message>
        <source>地址范围应在1-247之间，例如：1-247！</source>
        <translation>The address range must lie within 1-247, for example: 1-247!</translation>
    </message>
    <message>
        <source>波特率输入有误，例如：9600,19200！</source>
        <translation>Invalid baud rates, for example: 9600,19200!</translation>
    </message>
    <message>
        <source>正在搜索：地址 %1，波特率 %2</source>
        <translation>Searching: address %1, baud rate %2</translation>
    </message>
    <message>
        <source>地址 %1，波特率 %2，%3</source>
        <translation>Address %1, baud rate %2, %3</translation>
    </message>
    <message>
        <source>搜索已停止：探测 %1 次，找到 %2 台仪表</source>
        <translation>Search stopped: %1 probes, %2 instruments found</translation>
    </message>
    <message>
        <source>搜索完成：探测 %1 次，找到 %2 台仪表</source>
        <translation>Search finished: %1 probes, %2 instruments found</translation>
    </message>
</context>
<context>
    <name>pq::session</name>
    <message>
        <source>测量日志写入失败(%1)，召测继续进行，数据暂存内存，恢复后自动写入！</source>
        <translation>Writing the measurement journal failed (%1); reading goes on, the data are kept in memory and written once the journal works again!</translation>
    </message>
</context>
</TS>
