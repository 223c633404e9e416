#include "live/live_block.h"

namespace pq::live {

const std::array<const char*, kLogColumns> kLogHeadings{{
    "时间", "电压(V)", "电流(A)", "有功功率   (W)", "无功功率(Var)\n", "视在功率(VA)", "功率因数",
    "夹角(I-U)", "电压频率", "电流频率", "电压峰值+", "电压峰值-", "电流峰值+", "电流峰值-",
    "功率峰值+", "功率峰值-", "电压波峰系数", "电流波峰系数", "THD-U", "THD-I", "积分时间",
    "总有功电能", "正有功电能", "负有功电能", "总安时", "正安时", "负安时",
}};

}  // namespace pq::live
