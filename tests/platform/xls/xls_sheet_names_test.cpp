/*
 * Checks, case by case, that excel_sheet_names turns any list into names of at most 31 UTF-16
 * units, with forbidden characters replaced, blanks numbered by position and repeats made unique.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "platform/xls/sheet_names.h"

namespace pq {
namespace {

struct NameCase {
  const char* what;
  QStringList in;
  QStringList out;
};

TEST(XlsSheetNames, MadeAcceptableToExcel) {
  const QString long_cjk = QString(40, QChar(0x8C10));          // 谐 x 40
  // After 30 letters this needs units 31 and 32; cutting at 31 would leave half a pair, so it goes
  // entirely.
  const QString emoji = QString::fromUtf8("\xF0\x9D\x84\x9E");  // one character, two UTF-16 units
  const NameCase cases[] = {
      {"kept as they are", {"数据", "Sheet2", "谐波数据"}, {"数据", "Sheet2", "谐波数据"}},
      {"forbidden characters", {"a:b\\c/d?e*f[g]h"}, {"a_b_c_d_e_f_g_h"}},
      {"apostrophes at the ends", {"'引号'", "it's"}, {"_引号_", "it's"}},
      {"cut to 31", {long_cjk}, {long_cjk.left(31)}},
      {"never half a surrogate pair", {QString(30, u'x') + emoji}, {QString(30, u'x')}},
      {"empty names numbered", {"", "数据", ""}, {"Sheet1", "数据", "Sheet3"}},
      {"repeats, ignoring case", {"Data", "data", "DATA"}, {"Data", "data(2)", "DATA(3)"}},
      {"repeat of a full-length name stays within 31",
       {long_cjk, long_cjk},
       {long_cjk.left(31), long_cjk.left(28) + "(2)"}},
      {"a cleaned name meeting another", {"a/b", "a_b"}, {"a_b", "a_b(2)"}},
      {"a numbered name already taken", {"x", "x(2)", "x"}, {"x", "x(2)", "x(3)"}},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares whole lists, because a name's result depends on those before it.
    EXPECT_EQ(excel_sheet_names(c.in), c.out);
  }
}

}  // namespace
}  // namespace pq
