<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>pq::journal</name>
    <message>
        <source>测量日志 %1 无法打开：%2</source>
        <translation>Measurement journal %1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>测量日志 %1 %2，且正被其他程序使用，本次不记录测量日志。</source>
        <translation>Measurement journal %1 %2 and is in use by another program: no journal is kept this time.</translation>
    </message>
    <message>
        <source>测量日志 %1 无法使用，也无法改名保存。</source>
        <translation>Measurement journal %1 cannot be used, nor kept under another name.</translation>
    </message>
    <message>
        <source>测量日志 %1 %2，已改名为 %3 保存，并新建了日志。</source>
        <translation>Measurement journal %1 %2: it was kept as %3 and a new journal was started.</translation>
    </message>
    <message>
        <source>测量日志 %1 无法新建。</source>
        <translation>Measurement journal %1 cannot be created.</translation>
    </message>
    <message>
        <source>测量日志 %1 %2</source>
        <translation>Measurement journal %1 %2</translation>
    </message>
    <message>
        <source>不存在</source>
        <translation>does not exist</translation>
    </message>
    <message>
        <source>无法打开：%1</source>
        <translation>cannot be opened: %1</translation>
    </message>
    <message>
        <source>无法读取：%1</source>
        <translation>cannot be read: %1</translation>
    </message>
    <message>
        <source>测量日志 %1 不存在</source>
        <translation>Measurement journal %1 does not exist</translation>
    </message>
    <message>
        <source>不是本程序的测量日志（格式%1）</source>
        <translation>not a measurement journal of this program (format %1)</translation>
    </message>
    <message>
        <source>不是测量日志文件</source>
        <translation>is not a measurement journal file</translation>
    </message>
    <message>
        <source>文件已损坏</source>
        <translation>is damaged</translation>
    </message>
    <message>
        <source>由更新版本的程序写入（格式%1）</source>
        <translation>was written by a newer version of the program (format %1)</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>disk full</translation>
    </message>
    <message>
        <source>进行中</source>
        <translation>in progress</translation>
    </message>
    <message>
        <source>是</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>no</translation>
    </message>
</context>
<context>
    <name>pq::quality</name>
    <message>
        <source>%1次</source>
        <translation>order %1</translation>
    </message>
    <message>
        <source>%1：无可判定的值</source>
        <translation>%1: no value to judge</translation>
    </message>
    <message>
        <source>%1：合格，最接近限值的是 %2（余量 %3%）</source>
        <translation>%1: compliant, closest to its limit: %2 (margin %3%)</translation>
    </message>
    <message>
        <source>%1：不合格，超限最多的是 %2（超出 %3%）</source>
        <translation>%1: non-compliant, furthest over its limit: %2 (over by %3%)</translation>
    </message>
    <message>
        <source>电压偏差</source>
        <translation>Voltage deviation</translation>
    </message>
    <message>
        <source>频率偏差</source>
        <translation>Frequency deviation</translation>
    </message>
    <message>
        <source>电压总谐波畸变率</source>
        <translation>Voltage THD</translation>
    </message>
    <message>
        <source>不完整时段</source>
        <translation>partial interval</translation>
    </message>
    <message>
        <source>轮询失败</source>
        <translation>failed poll</translation>
    </message>
    <message>
        <source>间断</source>
        <translation>gap</translation>
    </message>
    <message>
        <source>轮询不足</source>
        <translation>too few polls</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>10分钟值由轮询值估算（各时段内轮询值的均方根，按UTC整10分钟对齐），并非IEC 61000-4-30 A级或S级的无间断聚合值；标记的时段不计入统计。</source>
        <translation>10-minute values estimated from polls (RMS, aligned to UTC), not IEC 61000-4-30 class A/S gapless aggregates; flagged intervals not counted.</translation>
    </message>
    <message>
        <source>电压暂降与暂升：需要半周波有效值，轮询无法得到</source>
        <translation>Voltage dips and swells: need half-cycle RMS values, which polling cannot give</translation>
    </message>
    <message>
        <source>闪变：需要闪变仪的短时闪变值 Pst</source>
        <translation>Flicker: needs the short-term severity Pst of a flickermeter</translation>
    </message>
    <message>
        <source>三相不平衡：仪表只给出一相电压</source>
        <translation>Three-phase unbalance: the instrument gives one phase voltage only</translation>
    </message>
    <message>
        <source>频率按10秒平均值判定（轮询间隔不超过2秒）</source>
        <translation>Frequency judged by 10-second means (poll interval at most 2 s)</translation>
    </message>
    <message>
        <source>轮询间隔大于2秒，无法得到10秒平均值：频率以各次轮询值代替判定</source>
        <translation>Poll interval over 2 s, no 10-second means: frequency judged by each polled value instead</translation>
    </message>
    <message>
        <source>供电中断</source>
        <translation>Interruption</translation>
    </message>
    <message>
        <source>欠电压</source>
        <translation>Under-voltage</translation>
    </message>
    <message>
        <source>过电压</source>
        <translation>Over-voltage</translation>
    </message>
    <message>
        <source>频率越限</source>
        <translation>Frequency excursion</translation>
    </message>
    <message>
        <source>GB（GB/T 12325、GB/T 15945、GB/T 14549）</source>
        <translation>GB (GB/T 12325, GB/T 15945, GB/T 14549)</translation>
    </message>
    <message>
        <source>国家标准（GB/T 12325、GB/T 15945、GB/T 14549）</source>
        <translation>GB/T 12325, GB/T 15945, GB/T 14549</translation>
    </message>
    <message>
        <source>统计对象为轮询所得的值（非标准规定的10分钟聚合值）</source>
        <translation>Statistics of polled values (not the 10-minute aggregates the standards prescribe)</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Pass</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>无限值</source>
        <translation>No limit</translation>
    </message>
    <message>
        <source>无数据</source>
        <translation>No data</translation>
    </message>
    <message>
        <source>正负偏差绝对值之和≤%1%2</source>
        <translation>sum of |deviations| ≤%1%2</translation>
    </message>
    <message>
        <source>%1%3～+%2%3</source>
        <translation>%1%3 to +%2%3</translation>
    </message>
    <message>
        <source>%1；%2（全部）</source>
        <translation>%1; %2 (all)</translation>
    </message>
    <message>
        <source>%1次谐波电压含有率</source>
        <translation>Voltage harmonic %1</translation>
    </message>
    <message>
        <source>%1（%2%的值）</source>
        <translation>%1 (%2% of values)</translation>
    </message>
</context>
<context>
    <name>pq::report</name>
    <message>
        <source>%1天</source>
        <translation>%1 d</translation>
    </message>
    <message>
        <source>%1时</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1分</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>轮询数</source>
        <translation>Polls</translation>
    </message>
    <message>
        <source>失败数</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>覆盖率</source>
        <translation>Coverage</translation>
    </message>
    <message>
        <source>标记</source>
        <translation>Flags</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>Voltage (V)</translation>
    </message>
    <message>
        <source>频率(Hz)</source>
        <translation>Frequency (Hz)</translation>
    </message>
    <message>
        <source>谐波采集数</source>
        <translation>Harmonic acquisitions</translation>
    </message>
    <message>
        <source>%1次(%)</source>
        <translation>H%1 (%)</translation>
    </message>
    <message>
        <source>10分钟值</source>
        <translation>10-minute values</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>End</translation>
    </message>
    <message>
        <source>持续</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>极值</source>
        <translation>Extreme</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>结束于轮询失败或记录结束</source>
        <translation>ended by a failed poll or the run&apos;s end</translation>
    </message>
    <message>
        <source>事件</source>
        <translation>Events</translation>
    </message>
    <message>
        <source>时段</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>指标</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>限值</source>
        <translation>Limit</translation>
    </message>
    <message>
        <source>95%值</source>
        <translation>CP95</translation>
    </message>
    <message>
        <source>结论</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>全程</source>
        <translation>Whole run</translation>
    </message>
    <message>
        <source>%1～%2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>无谐波采集</source>
        <translation>no harmonic acquisitions</translation>
    </message>
    <message>
        <source>%1 个次数均合格</source>
        <translation>%1 orders, all pass</translation>
    </message>
    <message>
        <source>%1 个次数中 %2 个不合格</source>
        <translation>%2 of %1 orders fail</translation>
    </message>
    <message>
        <source>10分钟电压值（均方根；灰色竖条为标记的时段，不计入统计）</source>
        <translation>10-minute voltage values (RMS; grey bars: flagged intervals, not counted)</translation>
    </message>
    <message>
        <source>按周评估（10分钟值）</source>
        <translation>Weekly assessment (10-minute values)</translation>
    </message>
    <message>
        <source>10分钟值 %1 个，其中标记 %2 个（不完整时段、轮询失败、间断或轮询不足）；轮询间隔约 %3</source>
        <translation>%1 10-minute values, %2 flagged (partial interval, failed poll, gap or too few polls); poll interval about %3</translation>
    </message>
    <message>
        <source>N：未标记的值个数；N1：超出限值带的个数；N2：超出全部值须满足之限值带的个数；合格：N1/N 不超过允许比例且 N2 为 0</source>
        <translation>N: unflagged values; N1: outside the band; N2: outside the band all values must meet; compliant: N1/N within the allowed share and N2 = 0</translation>
    </message>
    <message>
        <source>谐波（逐次）</source>
        <translation>Harmonics (by order)</translation>
    </message>
    <message>
        <source>标记 %1</source>
        <translation>%1 flagged</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Pass</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>本次巡检没有读取谐波表（巡检的“谐波间隔”选项），各次谐波不作判定。</source>
        <translation>This patrol did not read the harmonic tables (the patrol&apos;s harmonic interval option): harmonic orders are not judged.</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>慢速事件（轮询值）</source>
        <translation>Slow events (polled values)</translation>
    </message>
    <message>
        <source>电压低于标称值5%（中断）、低于90%（欠电压）、高于110%（过电压）或频率越限，且持续至少两次相继的轮询；轮询失败（线路中断）不算供电中断。</source>
        <translation>Voltage under 5% of nominal (interruption), under 90% (under-voltage), over 110% (over-voltage) or frequency out of limits, for 2+ successive polls; a failed poll is no interruption.</translation>
    </message>
    <message>
        <source>无事件。</source>
        <translation>No events.</translation>
    </message>
    <message>
        <source>另有 %1 个事件未列出，见事件导出。</source>
        <translation>%1 more events not listed: see the events export.</translation>
    </message>
    <message>
        <source>未能评估的指标</source>
        <translation>Quantities not assessed</translation>
    </message>
    <message>
        <source>电压偏差分布（每格 0.5%，纵轴为值的占比）</source>
        <translation>Voltage deviation distribution (0.5% bins, share of values)</translation>
    </message>
    <message>
        <source>电压谐波 2～50次（%1 召测，红线为 %2 限值）</source>
        <translation>Voltage harmonics, orders 2 to 50 (read %1, red lines: %2 limits)</translation>
    </message>
    <message>
        <source>电能质量统计报告 %1</source>
        <translation>Power quality statistics report %1</translation>
    </message>
    <message>
        <source>本时段内没有谐波召测，无谐波图。</source>
        <translation>No harmonic reading in this period: no harmonic chart.</translation>
    </message>
    <message>
        <source>%1，标称相电压 %2 V，标称频率 %3 Hz</source>
        <translation>%1; nominal phase voltage %2 V, frequency %3 Hz</translation>
    </message>
    <message>
        <source>未读取</source>
        <translation>not read</translation>
    </message>
    <message>
        <source>电能质量统计报告</source>
        <translation>Power quality statistics report</translation>
    </message>
    <message>
        <source>%1 至 %2（%3）</source>
        <translation>%1 to %2 (%3)</translation>
    </message>
    <message>
        <source>无轮询数据</source>
        <translation>No polled data</translation>
    </message>
    <message>
        <source>%1 次轮询，无间断</source>
        <translation>%1 polls, no gaps</translation>
    </message>
    <message>
        <source>%1 次轮询，间断 %2 处，共 %3，最长 %4</source>
        <translation>%1 polls, %2 gaps, %3 in all, longest %4</translation>
    </message>
    <message>
        <source>仪表</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>通讯</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>%1，地址 %2</source>
        <translation>%1, address %2</translation>
    </message>
    <message>
        <source>统计时段</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>依据</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>程序</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>标准的判定基于无间断的3秒/10分钟聚合值；本报告的结论仅供参考，不能代替符合IEC 61000-4-30的测量。</source>
        <translation>The standards judge gapless 3-second/10-minute aggregates: this report&apos;s verdicts are for reference only, not a measurement to IEC 61000-4-30.</translation>
    </message>
    <message>
        <source>%1 · 电能质量统计报告</source>
        <translation>%1 · Power quality statistics report</translation>
    </message>
    <message>
        <source>第 %1 页 共 %2 页</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>统计与判定</source>
        <translation>Statistics and verdicts</translation>
    </message>
    <message>
        <source>值个数</source>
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
        <source>限值内</source>
        <translation>Within</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>所选标准中无此项限值</source>
        <translation>No limit for this in the chosen standard</translation>
    </message>
    <message>
        <source>，要求 %1% 的值在限值内</source>
        <translation>, %1% of the values to be within the limit</translation>
    </message>
    <message>
        <source>；%1 个值未读到</source>
        <translation>; %1 values not read</translation>
    </message>
    <message>
        <source>结论：无数据，不作判定</source>
        <translation>Verdict: no data, nothing judged</translation>
    </message>
    <message>
        <source>结论：所统计的轮询值均满足所选标准的限值</source>
        <translation>Verdict: the polled values are within the limits of the chosen standard</translation>
    </message>
    <message>
        <source>结论：有指标超出所选标准的限值（见上表）</source>
        <translation>Verdict: quantities over the limits of the chosen standard (see above)</translation>
    </message>
    <message>
        <source>电压趋势（各相电压，每列为该时段的最小～最大值与平均值）</source>
        <translation>Voltage trend (phase voltages; each column: min to max and mean of its stretch)</translation>
    </message>
    <message>
        <source>最小～最大</source>
        <translation>Min to max</translation>
    </message>
    <message>
        <source>%1%2</source>
        <comment>a span&apos;s parts</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1小时</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>没有轮询值</source>
        <translation>No polled values</translation>
    </message>
    <message>
        <source>轮询 %1 次，%2 至 %3（%4）</source>
        <translation>%1 polls, %2 to %3 (%4)</translation>
    </message>
    <message>
        <source>，无间断</source>
        <translation>, no gaps</translation>
    </message>
    <message>
        <source>，间断 %1 处共 %2</source>
        <translation>, %1 gaps, %2 in all</translation>
    </message>
    <message>
        <source>电能质量统计</source>
        <translation>Power quality statistics</translation>
    </message>
    <message>
        <source>依据 %1</source>
        <translation>According to %1</translation>
    </message>
    <message>
        <source>对照 %1（全程）</source>
        <translation>Compared with %1 (whole run)</translation>
    </message>
    <message>
        <source>各次谐波电压含有率（全程10分钟值，%1）</source>
        <translation>Voltage harmonics by order (10-minute values of the whole run, %1)</translation>
    </message>
    <message>
        <source>生成于 %1</source>
        <translation>Generated %1</translation>
    </message>
    <message>
        <source>限值带 %1</source>
        <translation>Limit band %1</translation>
    </message>
</context>
</TS>
