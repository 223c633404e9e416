<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>pq::harmonics</name>
    <message>
        <source>%1成功!</source>
        <translation>%1 done!</translation>
    </message>
    <message>
        <source>召测谐波、波形数据:</source>
        <translation>Reading harmonics and waveform:</translation>
    </message>
    <message>
        <source>召测波形曲线:</source>
        <translation>Reading waveform:</translation>
    </message>
    <message>
        <source>锁定0页数据失败！</source>
        <translation>Locking data page 0 failed!</translation>
    </message>
    <message>
        <source>召测谐波数据，失败！</source>
        <translation>Reading harmonic data failed!</translation>
    </message>
    <message>
        <source>召测波形系数失败，将以AD值显示！</source>
        <translation>Reading the waveform coefficients failed: showing ADC counts!</translation>
    </message>
    <message>
        <source>召测波形零点失败，将以AD值显示！</source>
        <translation>Reading the waveform zero points failed: showing ADC counts!</translation>
    </message>
    <message>
        <source>召测波形曲线，失败！</source>
        <translation>Reading waveform failed!</translation>
    </message>
    <message>
        <source>1~~50次谐波数据 %   </source>
        <translation>Harmonics 1-50, %   </translation>
    </message>
    <message>
        <source>电压谐波</source>
        <translation>U harmonics</translation>
    </message>
    <message>
        <source>THDu：</source>
        <translation>THDu:</translation>
    </message>
    <message>
        <source>基波电压：</source>
        <translation>U fund.:</translation>
    </message>
    <message>
        <source>电压：</source>
        <translation>U:</translation>
    </message>
    <message>
        <source>电流谐波</source>
        <translation>I harmonics</translation>
    </message>
    <message>
        <source>THDi：</source>
        <translation>THDi:</translation>
    </message>
    <message>
        <source>基波电流：</source>
        <translation>I fund.:</translation>
    </message>
    <message>
        <source>电流：</source>
        <translation>I:</translation>
    </message>
    <message>
        <source>电压波形数据</source>
        <translation>U waveform</translation>
    </message>
    <message>
        <source>电流波形数据</source>
        <translation>I waveform</translation>
    </message>
    <message>
        <source>限值判定</source>
        <translation>Limit check</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Compliant</translation>
    </message>
    <message>
        <source>超限</source>
        <translation>Over limit</translation>
    </message>
    <message>
        <source>无限值</source>
        <translation>No limit</translation>
    </message>
    <message>
        <source>未测得</source>
        <translation>Not measured</translation>
    </message>
    <message>
        <source>电压谐波限值判定</source>
        <translation>Voltage harmonics against limits</translation>
    </message>
    <message>
        <source>依据</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>结论</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>实测值 %</source>
        <translation>Measured %</translation>
    </message>
    <message>
        <source>限值 %</source>
        <translation>Limit %</translation>
    </message>
    <message>
        <source>余量 %</source>
        <translation>Margin %</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
</context>
<context>
    <name>pq::harmonics::frm_xb</name>
    <message>
        <source>50次谐波数据  </source>
        <translation>Harmonics to order 50  </translation>
    </message>
    <message>
        <source>谐波图形：</source>
        <translation>Harmonic charts:</translation>
    </message>
    <message>
        <source>方式一</source>
        <translation>Mode 1</translation>
    </message>
    <message>
        <source>方式二</source>
        <translation>Mode 2</translation>
    </message>
    <message>
        <source>恢复100%</source>
        <translation>Zoom 100%</translation>
    </message>
    <message>
        <source>棒形图：</source>
        <translation>Bar chart:</translation>
    </message>
    <message>
        <source>判定结论</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>召测数据</source>
        <translation>Read data</translation>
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
        <source>限值标准：</source>
        <translation>Limits:</translation>
    </message>
    <message>
        <source>%1：尚未召测谐波数据</source>
        <translation>%1: no harmonics read yet</translation>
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
        <source>谐波数据</source>
        <translation>Harmonics</translation>
    </message>
    <message>
        <source>导出谐波数据成功！</source>
        <translation>Harmonics exported!</translation>
    </message>
    <message>
        <source>不判定</source>
        <translation>No check</translation>
    </message>
    <message>
        <source>限值标准</source>
        <translation>Limits</translation>
    </message>
    <message>
        <source>限值</source>
        <translation>Limit</translation>
    </message>
</context>
<context>
    <name>pq::records</name>
    <message>
        <source>召测页面信息失败！
<byte value="xd"/></source>
        <translation>Reading the page header failed!
<byte value="xd"/></translation>
    </message>
    <message>
        <source>页面位置为第%1页，请重新定位！</source>
        <translation>The instrument is at page %1: set the page again!</translation>
    </message>
    <message>
        <source>页面信息有误：记录长度为%1字节，应为112或548，无法召测！</source>
        <translation>Bad page header: records of %1 bytes, not 112 or 548. Cannot read!</translation>
    </message>
    <message>
        <source>页面信息有误：记录数为%1，应为0至%2，无法召测！</source>
        <translation>Bad page header: %1 records, not 0 to %2. Cannot read!</translation>
    </message>
    <message>
        <source>锁定1页数据失败！</source>
        <translation>Locking data page 1 failed!</translation>
    </message>
    <message>
        <source>锁定数据失败，请重试！</source>
        <translation>Locking the data page failed, please try again!</translation>
    </message>
    <message>
        <source>召测数据记录，失败！</source>
        <translation>Reading records failed!</translation>
    </message>
    <message>
        <source>仪表数据记录已改变，无法接续上次召测，从第1条记录重新召测！</source>
        <translation>The instrument&apos;s records have changed: cannot resume the last download, reading again from record 1!</translation>
    </message>
    <message>
        <source>电压(V):</source>
        <translation>U (V):</translation>
    </message>
    <message>
        <source>电流(A):</source>
        <translation>I (A):</translation>
    </message>
    <message>
        <source>功率(W)</source>
        <translation>P (W)</translation>
    </message>
    <message>
        <source>无功(Var)</source>
        <translation>Q (var)</translation>
    </message>
    <message>
        <source>视在(Va):</source>
        <translation>S (VA):</translation>
    </message>
    <message>
        <source>功率因数:</source>
        <translation>PF:</translation>
    </message>
    <message>
        <source>电压频率:</source>
        <translation>f (U):</translation>
    </message>
    <message>
        <source>电压峰值+:</source>
        <translation>U peak+:</translation>
    </message>
    <message>
        <source>电流峰值+:</source>
        <translation>I peak+:</translation>
    </message>
    <message>
        <source>电流频率:</source>
        <translation>f (I):</translation>
    </message>
    <message>
        <source>电压峰值-:</source>
        <translation>U peak-:</translation>
    </message>
    <message>
        <source>电流峰值-:</source>
        <translation>I peak-:</translation>
    </message>
    <message>
        <source>功率峰值+:</source>
        <translation>P peak+:</translation>
    </message>
    <message>
        <source>电压波峰系数:</source>
        <translation>U crest factor:</translation>
    </message>
    <message>
        <source>功率峰值-:</source>
        <translation>P peak-:</translation>
    </message>
    <message>
        <source>电流波峰系数:</source>
        <translation>I crest factor:</translation>
    </message>
    <message>
        <source>总有功电能:</source>
        <translation>Ep total:</translation>
    </message>
    <message>
        <source>正有功电能:</source>
        <translation>Ep import:</translation>
    </message>
    <message>
        <source>负有功电能:</source>
        <translation>Ep export:</translation>
    </message>
    <message>
        <source>总安时:</source>
        <translation>Ah total:</translation>
    </message>
    <message>
        <source>正安时:</source>
        <translation>Ah import:</translation>
    </message>
    <message>
        <source>负安时:</source>
        <translation>Ah export:</translation>
    </message>
    <message>
        <source>积分时间:</source>
        <translation>Integration time:</translation>
    </message>
    <message>
        <source>特殊信息:</source>
        <translation>Special info:</translation>
    </message>
    <message>
        <source>1~~50次谐波数据 %   </source>
        <translation>Harmonics 1-50, %   </translation>
    </message>
    <message>
        <source>电压谐波</source>
        <translation>U harmonics</translation>
    </message>
    <message>
        <source>THDu：</source>
        <translation>THDu:</translation>
    </message>
    <message>
        <source>基波电压：</source>
        <translation>U fund.:</translation>
    </message>
    <message>
        <source>电压：</source>
        <translation>U:</translation>
    </message>
    <message>
        <source>电流谐波</source>
        <translation>I harmonics</translation>
    </message>
    <message>
        <source>THDi：</source>
        <translation>THDi:</translation>
    </message>
    <message>
        <source>基波电流：</source>
        <translation>I fund.:</translation>
    </message>
    <message>
        <source>电流：</source>
        <translation>I:</translation>
    </message>
    <message>
        <source>%1小时</source>
        <translation>%1 h </translation>
    </message>
    <message>
        <source>%1分钟</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>通讯将耗时：约%1,确定吗？</source>
        <translation>The transfer will take about %1. Go ahead?</translation>
    </message>
    <message>
        <source>召测数据：%1,耗时:%2</source>
        <translation>Read data: %1 records in %2 s</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Records</translation>
    </message>
</context>
<context>
    <name>pq::records::RecordChart</name>
    <message>
        <source>至少应选择一条曲线！</source>
        <translation>Choose at least one curve!</translation>
    </message>
</context>
<context>
    <name>pq::records::frm_data</name>
    <message>
        <source>数据记录</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>常规</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>全加速</source>
        <translation>Full speed</translation>
    </message>
    <message>
        <source>块加速</source>
        <translation>Block speed</translation>
    </message>
    <message>
        <source>召测数据</source>
        <translation>Read data</translation>
    </message>
    <message>
        <source>保存为Excel</source>
        <translation>Save as Excel</translation>
    </message>
    <message>
        <source>返回主界面</source>
        <translation>Back to main</translation>
    </message>
    <message>
        <source>打    印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save picture</translation>
    </message>
    <message>
        <source>上次召测数据记录未完成(已保存%1条，共%2条)，是否从第%3条接续召测？
选择“取消”从第1条重新召测。</source>
        <translation>The last record download did not finish (%1 of %2 records kept). Resume reading from record %3?
Choose &quot;Cancel&quot; to read again from record 1.</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>导出记录成功！</source>
        <translation>Records exported!</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
</context>
</TS>
