<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>pq::params</name>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>清零</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>禁用</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>启用</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>电压电流倍率：</source>
        <translation>U/I scaling:</translation>
    </message>
    <message>
        <source>电压倍率：</source>
        <translation>Voltage scale:</translation>
    </message>
    <message>
        <source>电流倍率：</source>
        <translation>Current scale:</translation>
    </message>
    <message>
        <source>功率倍率：</source>
        <translation>Power scale:</translation>
    </message>
    <message>
        <source> 外接电流  传感器系数：</source>
        <translation> Ext. current  sensor factor:</translation>
    </message>
    <message>
        <source>三相四线，三元件</source>
        <translation>Wye, 3 elem.</translation>
    </message>
    <message>
        <source>三相三线，二元件</source>
        <translation>Delta, 2 elem.</translation>
    </message>
    <message>
        <source>三相三线，三元件</source>
        <translation>Delta, 3 elem.</translation>
    </message>
    <message>
        <source>一相二线，一元件</source>
        <translation>Single, 1 elem.</translation>
    </message>
    <message>
        <source>设置同步源：</source>
        <translation>Sync source:</translation>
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
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>数据更新  间隔时间：</source>
        <translation>Update interval:</translation>
    </message>
    <message>
        <source>0.05秒</source>
        <translation>0.05 s</translation>
    </message>
    <message>
        <source>0.1秒</source>
        <translation>0.1 s</translation>
    </message>
    <message>
        <source>0.25秒</source>
        <translation>0.25 s</translation>
    </message>
    <message>
        <source>0.5秒</source>
        <translation>0.5 s</translation>
    </message>
    <message>
        <source>1秒</source>
        <translation>1 s</translation>
    </message>
    <message>
        <source>2秒</source>
        <translation>2 s</translation>
    </message>
    <message>
        <source>5秒</source>
        <translation>5 s</translation>
    </message>
    <message>
        <source>求平均是否打开：</source>
        <translation>Averaging:</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>求平均算法：</source>
        <translation>Avg. method:</translation>
    </message>
    <message>
        <source>线性平均</source>
        <translation>Linear</translation>
    </message>
    <message>
        <source>指数平均</source>
        <translation>Exponential</translation>
    </message>
    <message>
        <source>求平均的次数:</source>
        <translation>Avg. count:</translation>
    </message>
    <message>
        <source>8次</source>
        <translation>8 times</translation>
    </message>
    <message>
        <source>16次</source>
        <translation>16 times</translation>
    </message>
    <message>
        <source>32次</source>
        <translation>32 times</translation>
    </message>
    <message>
        <source>64次</source>
        <translation>64 times</translation>
    </message>
    <message>
        <source>设置数学运算项：</source>
        <translation>Math function:</translation>
    </message>
    <message>
        <source>1(电压波峰系数) </source>
        <translation>1(U crest factor) </translation>
    </message>
    <message>
        <source>4(电流波峰系数)</source>
        <translation>4(I crest factor)</translation>
    </message>
    <message>
        <source>13(平均功率)</source>
        <translation>13(mean power)</translation>
    </message>
    <message>
        <source>设置波峰系数：</source>
        <translation>Crest factor:</translation>
    </message>
    <message>
        <source>积分：</source>
        <translation>Integration:</translation>
    </message>
    <message>
        <source>积分时间：</source>
        <translation>Integr. time:</translation>
    </message>
    <message>
        <source>数据记录：</source>
        <translation>Records:</translation>
    </message>
    <message>
        <source>记录时间间隔：</source>
        <translation>Record interval:</translation>
    </message>
    <message>
        <source>记录模式：</source>
        <translation>Record mode:</translation>
    </message>
    <message>
        <source>记满停止</source>
        <translation>Stop when full</translation>
    </message>
    <message>
        <source>循环记录</source>
        <translation>Circular</translation>
    </message>
    <message>
        <source>谐波显示：</source>
        <translation>Harmonics:</translation>
    </message>
    <message>
        <source>不显</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>谐波PLL源：</source>
        <translation>Harmonic PLL:</translation>
    </message>
    <message>
        <source>谐波标准：</source>
        <translation>Harmonic std.:</translation>
    </message>
    <message>
        <source>电压量程：</source>
        <translation>Voltage range:</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>电流量程：</source>
        <translation>Current range:</translation>
    </message>
    <message>
        <source>外接传感器</source>
        <translation>Ext. sensor</translation>
    </message>
    <message>
        <source>测量模式：</source>
        <translation>Meas. mode:</translation>
    </message>
    <message>
        <source>按键保护：</source>
        <translation>Key lock:</translation>
    </message>
    <message>
        <source>不保护</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>保护</source>
        <translation>On</translation>
    </message>
    <message>
        <source>锁定数据：</source>
        <translation>Hold data:</translation>
    </message>
    <message>
        <source>解锁</source>
        <translation>Release</translation>
    </message>
    <message>
        <source>锁定</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>最大值保持：</source>
        <translation>Max hold:</translation>
    </message>
    <message>
        <source>设置滤波：</source>
        <translation>Filter:</translation>
    </message>
    <message>
        <source>报警总控制：</source>
        <translation>Alarms:</translation>
    </message>
    <message>
        <source>报警延迟次数：</source>
        <translation>Alarm delay:</translation>
    </message>
    <message>
        <source>允许零点报警：</source>
        <translation>Zero alarm:</translation>
    </message>
    <message>
        <source>继电器动作方式：</source>
        <translation>Relay mode:</translation>
    </message>
    <message>
        <source>高低模式</source>
        <translation>High/low mode</translation>
    </message>
    <message>
        <source>合格不合格模式</source>
        <translation>Pass/fail mode</translation>
    </message>
    <message>
        <source>允许报警闪烁：</source>
        <translation>Alarm blink:</translation>
    </message>
    <message>
        <source>报警声音长度：</source>
        <translation>Beep time:</translation>
    </message>
    <message>
        <source>电压报警</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>电流报警</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>有功功率报警</source>
        <translation>P</translation>
    </message>
    <message>
        <source>视在功率报警</source>
        <translation>S</translation>
    </message>
    <message>
        <source>无功功率报警</source>
        <translation>Q</translation>
    </message>
    <message>
        <source>功率因数报警</source>
        <translation>PF</translation>
    </message>
    <message>
        <source>电压频率报警</source>
        <translation>Frequency U</translation>
    </message>
    <message>
        <source>电流频率报警</source>
        <translation>Frequency I</translation>
    </message>
    <message>
        <source>电压峰值报警</source>
        <translation>Peak U</translation>
    </message>
    <message>
        <source>电流峰值报警</source>
        <translation>Peak I</translation>
    </message>
    <message>
        <source>电压总谐波报警</source>
        <translation>THD-U</translation>
    </message>
    <message>
        <source>电流总谐波报警</source>
        <translation>THD-I</translation>
    </message>
    <message>
        <source>仪表型号:</source>
        <translation>Meter model:</translation>
    </message>
    <message>
        <source>软件版本:</source>
        <translation>  Software:</translation>
    </message>
    <message>
        <source>硬件版本:</source>
        <translation>  Hardware:</translation>
    </message>
    <message>
        <source>扩展功能1:</source>
        <translation>  Option 1:</translation>
    </message>
    <message>
        <source>扩展功能2:</source>
        <translation>  Option 2:</translation>
    </message>
    <message>
        <source>扩展功能5:</source>
        <translation>  Option 5:</translation>
    </message>
    <message>
        <source>扩展功能6:</source>
        <translation>  Option 6:</translation>
    </message>
    <message>
        <source>扩展功能7:</source>
        <translation>  Option 7:</translation>
    </message>
    <message>
        <source>扩展功能8:</source>
        <translation>  Option 8:</translation>
    </message>
    <message>
        <source>%1 使能</source>
        <translation>%1 alarm on</translation>
    </message>
    <message>
        <source>%1 上限值</source>
        <translation>%1 upper limit</translation>
    </message>
    <message>
        <source>%1 下限值</source>
        <translation>%1 lower limit</translation>
    </message>
    <message>
        <source>锁定0页数据失败！</source>
        <translation>Could not select page 0!</translation>
    </message>
    <message>
        <source>成功!</source>
        <translation>Done!</translation>
    </message>
    <message>
        <source>召测参数：%1个参数失败!</source>
        <translation>Reading parameters: %1 failed!</translation>
    </message>
    <message>
        <source>召测:</source>
        <translation>Reading:</translation>
    </message>
    <message>
        <source>召测：已处理 %1条参数！</source>
        <translation>Reading: %1 parameters done!</translation>
    </message>
    <message>
        <source>设置参数：%1个参数失败!</source>
        <translation>Writing parameters: %1 failed!</translation>
    </message>
    <message>
        <source>设置:</source>
        <translation>Writing:</translation>
    </message>
    <message>
        <source>设置：已处理 %1条参数！</source>
        <translation>Writing: %1 parameters done!</translation>
    </message>
</context>
<context>
    <name>pq::params::frm_qt</name>
    <message>
        <source>仪表参数设置</source>
        <translation>Meter setup</translation>
    </message>
    <message>
        <source>召测</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>常规</source>
        <translation>Usual</translation>
    </message>
    <message>
        <source>全不选</source>
        <translation>None</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>常规参数</source>
        <translation>General</translation>
    </message>
    <message>
        <source>报警参数设置</source>
        <translation>Alarm settings</translation>
    </message>
    <message>
        <source>报警设置</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>使能</source>
        <translation>On</translation>
    </message>
    <message>
        <source>上限值</source>
        <translation>Upper</translation>
    </message>
    <message>
        <source>下限值</source>
        <translation>Lower</translation>
    </message>
    <message>
        <source>%1 使能</source>
        <translation>%1 alarm on</translation>
    </message>
    <message>
        <source>%1 上限值</source>
        <translation>%1 upper limit</translation>
    </message>
    <message>
        <source>%1 下限值</source>
        <translation>%1 lower limit</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>对时</source>
        <translation>Set clock</translation>
    </message>
    <message>
        <source>复位：</source>
        <translation>Reset:</translation>
    </message>
    <message>
        <source>复位电能</source>
        <translation>Reset energy</translation>
    </message>
    <message>
        <source>需量</source>
        <translation>Demand</translation>
    </message>
    <message>
        <source>最小值/最大值</source>
        <translation>Min/max values</translation>
    </message>
    <message>
        <source>历史报警纪录</source>
        <translation>Alarm history</translation>
    </message>
    <message>
        <source>继电器输出1计数器</source>
        <translation>Relay output 1 counter</translation>
    </message>
    <message>
        <source>继电器输出2计数器</source>
        <translation>Relay output 2 counter</translation>
    </message>
    <message>
        <source>所有继电器输出计数器</source>
        <translation>All relay output counters</translation>
    </message>
    <message>
        <source>设置数据为出厂默认值</source>
        <translation>Factory defaults</translation>
    </message>
    <message>
        <source>仪表参数设置 [%1]</source>
        <translation>Instrument settings [%1]</translation>
    </message>
</context>
<context>
    <name>pq::platform</name>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>Cannot write file %1: %2</translation>
    </message>
    <message>
        <source>工作表 %1 不存在</source>
        <translation>sheet %1 does not exist</translation>
    </message>
    <message>
        <source>同名文件夹已存在</source>
        <translation>a folder of that name exists</translation>
    </message>
    <message>
        <source>%1 已存在。
要替换它吗？</source>
        <translation>%1 already exists.
Do you want to replace it?</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>共%1行，超过Excel 97-2003 (*.XLS)文件的%2行上限，请选择%3格式另存。</source>
        <translation>%1 rows: more than the %2 rows an Excel 97-2003 (*.XLS) file holds. Please save as %3.</translation>
    </message>
    <message>
        <source>端口号超出范围: %1</source>
        <translation>Port number out of range: %1</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Cannot create folder: %1</translation>
    </message>
    <message>
        <source>无法创建链接: %1</source>
        <translation>Cannot create link: %1</translation>
    </message>
    <message>
        <source>无法写入文件 %1：同名文件夹已存在</source>
        <translation>Cannot write file %1: a folder of that name exists</translation>
    </message>
    <message>
        <source>无法写入文件 %1：不支持的文件类型</source>
        <translation>Cannot write file %1: file type not supported</translation>
    </message>
    <message>
        <source>数据不完整</source>
        <translation>data incomplete</translation>
    </message>
    <message>
        <source>行数超出范围</source>
        <translation>row count out of range</translation>
    </message>
    <message>
        <source>格式数超出范围</source>
        <translation>format count out of range</translation>
    </message>
    <message>
        <source>格式有误</source>
        <translation>bad format</translation>
    </message>
    <message>
        <source>单元格标志有误</source>
        <translation>bad cell flags</translation>
    </message>
    <message>
        <source>单元格位置超出范围</source>
        <translation>cell position out of range</translation>
    </message>
    <message>
        <source>格式编号超出格式表</source>
        <translation>format number outside the format table</translation>
    </message>
    <message>
        <source>段头不完整</source>
        <translation>section header incomplete</translation>
    </message>
    <message>
        <source>段长度超出文件</source>
        <translation>section longer than the file</translation>
    </message>
    <message>
        <source>工作簿段有误</source>
        <translation>bad workbook section</translation>
    </message>
    <message>
        <source>工作表多于工作簿段所记</source>
        <translation>more sheets than the workbook section gives</translation>
    </message>
    <message>
        <source>没有工作簿段</source>
        <translation>no workbook section</translation>
    </message>
    <message>
        <source>工作表少于工作簿段所记</source>
        <translation>fewer sheets than the workbook section gives</translation>
    </message>
    <message>
        <source>文件不存在：%1</source>
        <translation>File not found: %1</translation>
    </message>
    <message>
        <source>无法打开文件 %1：%2</source>
        <translation>Cannot open file %1: %2</translation>
    </message>
    <message>
        <source>工作簿文件 %1 已损坏（长度不符）</source>
        <translation>Workbook file %1 is damaged (length mismatch)</translation>
    </message>
    <message>
        <source>%1 不是本程序的工作簿文件</source>
        <translation>%1 is not a workbook file of this program</translation>
    </message>
    <message>
        <source>工作簿文件 %1 已损坏（读取不完整：%2）</source>
        <translation>Workbook file %1 is damaged (incomplete read: %2)</translation>
    </message>
    <message>
        <source>工作簿文件 %1 已损坏（%2）</source>
        <translation>Workbook file %1 is damaged (%2)</translation>
    </message>
    <message>
        <source>文件头不完整</source>
        <translation>header incomplete</translation>
    </message>
    <message>
        <source>工作簿文件 %1 的格式版本 %2 无法读取</source>
        <translation>Workbook file %1 has format version %2, which cannot be read</translation>
    </message>
    <message>
        <source>长度不符</source>
        <translation>length mismatch</translation>
    </message>
    <message>
        <source>校验和不符</source>
        <translation>checksum mismatch</translation>
    </message>
    <message>
        <source>第%1字节处%2</source>
        <translation>at byte %1: %2</translation>
    </message>
    <message>
        <source>无法写入文件 %1：工作簿过大</source>
        <translation>Cannot write file %1: workbook too large</translation>
    </message>
    <message>
        <source>未知的文件类型：%1</source>
        <translation>Unknown file type: %1</translation>
    </message>
    <message>
        <source>无法写入文件 %1：导出已停止</source>
        <translation>Cannot write file %1: export stopped</translation>
    </message>
    <message>
        <source>工作簿太大，超出 Excel 97-2003 文件的容量</source>
        <translation>workbook too large for an Excel 97-2003 file</translation>
    </message>
    <message>
        <source>写入失败：%1</source>
        <translation>write failed: %1</translation>
    </message>
    <message>
        <source>内部错误：修补位置超出数据流</source>
        <translation>internal error: patch position beyond the stream</translation>
    </message>
    <message>
        <source>%1 个单元格超出 Excel 97-2003 的 %2 行 × %3 列，未写入</source>
        <translation>%1 cells beyond the %2 rows × %3 columns of Excel 97-2003 not written</translation>
    </message>
    <message>
        <source>%1 个单元格的文字超过 %2 个字符，已截断</source>
        <translation>%1 cell texts longer than %2 characters cut short</translation>
    </message>
    <message>
        <source>%1 个数字的格式超出 Excel 的格式数量，按常规格式写入</source>
        <translation>%1 numbers beyond the formats Excel holds written as General</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>没有文件名</source>
        <translation>no file name</translation>
    </message>
    <message>
        <source>无法写入文件 %1</source>
        <translation>Cannot write file %1</translation>
    </message>
    <message>
        <source>无法写入文件 %1：文件写入不完整</source>
        <translation>Cannot write file %1: the file was not written whole</translation>
    </message>
    <message>
        <source>%1 个文字单元格超过 32767 个字符，已截断</source>
        <translation>%1 text cells longer than 32767 characters cut short</translation>
    </message>
</context>
<context>
    <name>pq::run_export</name>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>该记录没有保存谐波数据！</source>
        <translation>This run keeps no harmonic data!</translation>
    </message>
    <message>
        <source>谐波</source>
        <translation>Harmonics</translation>
    </message>
    <message>
        <source>该记录没有保存参数数据！</source>
        <translation>This run keeps no parameter data!</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameters</translation>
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
        <source>召测数据记录</source>
        <translation>Reading records</translation>
    </message>
    <message>
        <source>召测未完成</source>
        <translation>Reading not finished</translation>
    </message>
    <message>
        <source>采集时间</source>
        <translation>Acquired at</translation>
    </message>
    <message>
        <source>谐波数据已损坏，无法导出！</source>
        <translation>Harmonic data damaged, cannot export!</translation>
    </message>
    <message>
        <source>值26</source>
        <translation>Value 26</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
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
        <source>寄存器</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>原始数据</source>
        <translation>Raw data</translation>
    </message>
    <message>
        <source>数值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>显示值</source>
        <translation>Shown</translation>
    </message>
    <message>
        <source>测量日志 %1 已损坏：读出%2行轮询后无法继续读取，未导出。</source>
        <translation>Measurement journal %1 is damaged: it cannot be read past %2 polls; nothing exported.</translation>
    </message>
    <message>
        <source>召测失败</source>
        <translation>Read failed</translation>
    </message>
</context>
</TS>
