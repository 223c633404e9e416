// Files written by write_xls, read back cell for cell by python3-xlrd.
#include "platform/xls/xls_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <limits>
#include <random>

#include "platform/workbook.h"
#include "platform/xls/biff8_records.h"
#include "xls_reader.h"

namespace pq {
namespace {

using test::CellDigest;
using test::read_xls;
using test::XlsCell;
using test::XlsDump;

class XlsWriterTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }

  // Writes `wb` and reads it back; fails the test when either step fails.
  XlsDump round_trip(const Workbook& wb, bool digest = false, XlsWriteReport* report = nullptr) {
    const QString file = path(QStringLiteral("out.xls"));
    QString error;
    EXPECT_TRUE(write_xls(wb, file, &error, report)) << error.toStdString();
    XlsDump dump = read_xls(file, digest);
    EXPECT_TRUE(dump.ok) << dump.error.toStdString();
    EXPECT_EQ(dump.warnings, QString());  // xlrd is lenient, but says what it tolerated
    return dump;
  }

  QTemporaryDir dir_;
};

const XlsCell* find_cell(const test::XlsSheet& s, int row, int col) {
  for (const XlsCell& c : s.cells)
    if (c.row == row && c.col == col) return &c;
  return nullptr;
}

TEST_F(XlsWriterTest, SheetsWithChineseNamesTextsAndNumbersReadBack) {
  Workbook wb;
  wb.set_sheet_name(1, QStringLiteral("数据"));
  wb.add_sheet(QStringLiteral("空白"));
  wb.add_sheet(QStringLiteral("谐波数据"));
  wb.set_text(1, 1, 1, QStringLiteral("时间"));
  wb.set_text(1, 1, 2, QStringLiteral("电压(V):"));
  wb.set_text(1, 1, 3, QStringLiteral("Café"));  // Latin-1, stored one byte per character
  wb.set_text(1, 2, 1, QStringLiteral("10-13 14:30:05"));
  wb.set_number(1, 2, 2, 229.996);
  wb.set_number(1, 2, 3, -1.5);
  wb.set_text(1, 3, 1, QStringLiteral("时间"));  // the same text again: one shared string
  wb.set_number(1, 3, 256, 1e300);               // the last column Excel has
  wb.set_text(3, 5, 7, QStringLiteral("谐波 THD-U: 3.00%"));

  const XlsDump dump = round_trip(wb);
  ASSERT_EQ(dump.sheets.size(), 3u);
  EXPECT_EQ(dump.sheets[0].name, QStringLiteral("数据"));
  EXPECT_EQ(dump.sheets[1].name, QStringLiteral("空白"));
  EXPECT_EQ(dump.sheets[2].name, QStringLiteral("谐波数据"));
  EXPECT_EQ(dump.sheets[1].count, 0);

  struct Expect {
    int sheet, row, col;
    QVariant value;
  };
  const Expect expected[] = {
      {0, 0, 0, QStringLiteral("时间")},
      {0, 0, 1, QStringLiteral("电压(V):")},
      {0, 0, 2, QStringLiteral("Café")},
      {0, 1, 0, QStringLiteral("10-13 14:30:05")},
      {0, 1, 1, 229.996},
      {0, 1, 2, -1.5},
      {0, 2, 0, QStringLiteral("时间")},
      {0, 2, 255, 1e300},
      {2, 4, 6, QStringLiteral("谐波 THD-U: 3.00%")},
  };
  int per_sheet[3] = {0, 0, 0};
  for (const Expect& e : expected) {
    SCOPED_TRACE(testing::Message() << "sheet " << e.sheet << " cell " << e.row << "," << e.col);
    ++per_sheet[e.sheet];
    const XlsCell* c = find_cell(dump.sheets[e.sheet], e.row, e.col);
    ASSERT_NE(c, nullptr);
    if (e.value.typeId() == QMetaType::Double) {
      EXPECT_EQ(c->kind, QStringLiteral("number"));
      EXPECT_EQ(c->value.toDouble(), e.value.toDouble());
      EXPECT_EQ(c->format, QStringLiteral("General"));
    } else {
      EXPECT_EQ(c->kind, QStringLiteral("text"));
      EXPECT_EQ(c->value.toString(), e.value.toString());
    }
  }
  for (int s = 0; s < 3; ++s) EXPECT_EQ(dump.sheets[s].count, per_sheet[s]) << "sheet " << s;
}

TEST_F(XlsWriterTest, NumberFormatsBecomeExcelFormatCodes) {
  struct FormatCase {
    const char* pattern;
    double value;
    const char* code;  // as the file's FORMAT record holds it
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const FormatCase cases[] = {
      {"######0.00", 229.996, "######0.00"},
      {"######0.00000", 0.0123456, "######0.00000"},
      {"######0.000", 0.0456, "######0.000"},
      {"####0.00", -12.3, "####0.00"},
      {"#####0.00", 3.14159, "#####0.00"},
      {"######0.000###", 1.2345678, "######0.000###"},
      {"0.000###", 0.5, "0.000###"},
      {"#########0.0#", 0.126, "#########0.0#"},
      {"00:", 1, "00\":\""},
      {"000:", 1000, "000\":\""},
      {"00:   ", 7, "00\":   \""},
      {"000:   ", 12, "000\":   \""},
      {"0%", 0.5, "0%"},
      {"##", 0, "##"},
      {"##0.##", 12.5, "##0.##"},
      {"0.00", 2.5, "0.00"},
      {"", 50, "General"},
      {"######0.00", nan, "######0.00"},
      {"######0.00", -inf, "######0.00"},
  };
  Workbook wb;
  wb.add_sheet(QStringLiteral("第二页"));  // the same patterns on a second sheet share the codes
  int row = 1;
  for (const FormatCase& c : cases) {
    for (int sheet = 1; sheet <= 2; ++sheet) {
      wb.set_format(sheet, row, 2, QString::fromUtf8(c.pattern));
      wb.set_number(sheet, row, 2, c.value);
    }
    ++row;
  }
  const XlsDump dump = round_trip(wb);
  ASSERT_EQ(dump.sheets.size(), 2u);
  for (int sheet = 0; sheet < 2; ++sheet) {
    row = 0;
    for (const FormatCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "sheet " << sheet << " pattern \"" << c.pattern << "\"");
      const XlsCell* cell = find_cell(dump.sheets[sheet], row++, 1);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->format, QString::fromUtf8(c.code));
      if (std::isfinite(c.value)) {
        EXPECT_EQ(cell->kind, QStringLiteral("number"));
        EXPECT_EQ(cell->value.toDouble(), c.value);
      } else {  // what a spreadsheet holds for a value it cannot show
        EXPECT_EQ(cell->kind, QStringLiteral("error"));
        EXPECT_EQ(cell->value.toString(), QStringLiteral("#NUM!"));
      }
    }
  }
}

// Long strings of every kind overflow the 8224-byte SST body many times over;
// xlrd decodes each part separately, so a string cut inside a character (or
// inside a surrogate pair) fails to decode or reads back wrong.
TEST_F(XlsWriterTest, SharedStringsSpillIntoContinueRecords) {
  const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // outside the BMP: a surrogate pair
  QStringList texts;
  // First string: the SST body holds 8 bytes of counts and 3 of string header,
  // so 4106 UTF-16 units fit; units 4105 and 4106 are a surrogate pair.
  texts << QString(4105, QChar(0x6C49)) + clef + QString(10, QChar(0x5C3E));
  std::mt19937 rng(20171013);
  // Pieces to build texts from; the last set mixes a surrogate pair in.
  const QStringList alphabets[] = {
      QStringLiteral("abcdefghij0123456789 ").split(QString(), Qt::SkipEmptyParts),
      QStringLiteral("àéîõüçÀÉ").split(QString(), Qt::SkipEmptyParts),  // Latin-1
      QStringLiteral("电压电流功率谐波数据记录").split(QString(), Qt::SkipEmptyParts),
      {clef, QStringLiteral("汉"), QStringLiteral("a")}};
  for (int i = 0; i < 400; ++i) {
    const QStringList& pieces = alphabets[i % 4];
    const int length = std::uniform_int_distribution<int>(0, 3000)(rng) + (i % 7 == 0 ? 9000 : 1);
    QString s;
    while (s.size() < length) s += pieces.at(rng() % pieces.size());
    texts << s + QString::number(i);  // all unique
  }
  Workbook wb;
  for (int i = 0; i < texts.size(); ++i) wb.set_text(1, i + 1, 1 + i % 3, texts[i]);
  const XlsDump dump = round_trip(wb);
  ASSERT_EQ(dump.sheets.size(), 1u);
  ASSERT_EQ(dump.sheets[0].count, texts.size());
  for (int i = 0; i < texts.size(); ++i) {
    const XlsCell* c = find_cell(dump.sheets[0], i, i % 3);
    ASSERT_NE(c, nullptr) << "string " << i;
    EXPECT_EQ(c->value.toString(), texts[i]) << "string " << i;
  }
}

// The record layout xlrd is lenient about: bodies within the limit, and each
// CONTINUE that resumes a string starts with that string's width flag.
TEST(Biff8SharedStrings, ContinueRecordsStayWithinTheBodyLimit) {
  const QStringList strings{QString(20000, QChar(0x4E2D)), QString(20000, u'a'),
                            QString(5, QChar(0x4E2D))};
  const QByteArray sst = biff8::shared_string_table(strings, 7);
  std::vector<std::pair<int, QByteArray>> records;
  for (qsizetype at = 0; at < sst.size();) {
    ASSERT_LE(at + 4, sst.size());
    const int id = qFromLittleEndian<quint16>(sst.constData() + at);
    const int len = qFromLittleEndian<quint16>(sst.constData() + at + 2);
    ASSERT_LE(len, biff8::kMaxRecordBody);
    ASSERT_LE(at + 4 + len, sst.size());
    records.emplace_back(id, sst.mid(at + 4, len));
    at += 4 + len;
  }
  ASSERT_GE(records.size(), 6u);  // 40000 + 20000 bytes of characters
  EXPECT_EQ(records[0].first, 0x00FC);
  EXPECT_EQ(qFromLittleEndian<quint32>(records[0].second.constData()), 7u);
  EXPECT_EQ(qFromLittleEndian<quint32>(records[0].second.constData() + 4), 3u);
  // Reassemble the first string: every continuation repeats the width flag,
  // and a record the string goes on from ends on a whole character.
  QString first;
  for (size_t i = 0; i < records.size() && first.size() < 20000; ++i) {
    const QByteArray& body = records[i].second;
    if (i > 0) {
      EXPECT_EQ(records[i].first, 0x003C);
      ASSERT_EQ(body.at(0), 1) << "continuation " << i << " of a UTF-16 string";
    }
    const int start = i == 0 ? 8 + 3 : 1;
    const qsizetype avail = body.size() - start;
    const qsizetype take = std::min<qsizetype>(avail / 2, 20000 - first.size());
    if (first.size() + take < 20000) {
      ASSERT_EQ(avail, 2 * take) << "a character cut in record " << i;
    }
    for (qsizetype k = 0; k < take; ++k)
      first += QChar(qFromLittleEndian<quint16>(body.constData() + start + 2 * k));
  }
  EXPECT_EQ(first, strings[0]);
}

TEST_F(XlsWriterTest, FileAboveSevenMegabytesUsesDifatAndReadsBackFully) {
  constexpr int kRows = 65536;
  constexpr int kCols = 9;
  const QString patterns[] = {QStringLiteral("######0.000###"), QStringLiteral("######0.00")};
  const QString codes[] = {QStringLiteral("######0.000###"), QStringLiteral("######0.00")};
  Workbook wb;
  wb.set_sheet_name(1, QStringLiteral("记录"));
  wb.add_sheet(QStringLiteral("后面"));  // its position is patched after 10 MB of cells
  CellDigest expect;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const double v = r * 1000.0 + c + r / 7.0;
      wb.set_format(1, r, c, patterns[c % 2]);
      wb.set_number(1, r, c, v);
      expect.number(r - 1, c - 1, v, codes[c % 2]);
    }
  }
  wb.set_text(2, 2, 2, QStringLiteral("最后一页"));
  CellDigest expect2;
  expect2.text(1, 1, QStringLiteral("最后一页"), QStringLiteral("General"));

  const XlsDump dump = round_trip(wb, /*digest=*/true);
  EXPECT_GT(QFile(path(QStringLiteral("out.xls"))).size(), 7 * 1024 * 1024);
  EXPECT_GE(dump.difat_sectors, 1);
  EXPECT_GT(dump.fat_sectors, 109);
  ASSERT_EQ(dump.sheets.size(), 2u);
  EXPECT_EQ(dump.sheets[0].nrows, kRows);
  EXPECT_EQ(dump.sheets[0].count, kRows * kCols);
  EXPECT_EQ(dump.sheets[0].sha256, expect.hex());
  EXPECT_EQ(dump.sheets[1].name, QStringLiteral("后面"));
  EXPECT_EQ(dump.sheets[1].sha256, expect2.hex());
}

TEST_F(XlsWriterTest, WhatExcelCannotHoldIsLeftOutAndReported) {
  Workbook wb;
  wb.set_number(1, 1, 1, 1);
  wb.set_number(1, 65536, 3, 65536);  // the last row Excel has
  wb.set_number(1, 65537, 1, 1);      // beyond it
  wb.set_text(1, 70000, 256, QStringLiteral("丢"));
  wb.set_text(1, 2, 1, QString(40000, QChar(0x957F)));  // longer than a cell may hold
  wb.add_sheet(QStringLiteral("第二页"));
  wb.set_number(2, 100000, 1, 2);

  XlsWriteReport report;
  QString note;
  ASSERT_TRUE(write_xls(wb, path(QStringLiteral("limits.xls")), &note, &report));
  EXPECT_EQ(report.dropped_cells, 3);
  EXPECT_EQ(report.truncated_texts, 1);
  EXPECT_FALSE(report.complete());
  EXPECT_TRUE(note.contains(QStringLiteral("65536"))) << note.toStdString();

  const XlsDump dump = read_xls(path(QStringLiteral("limits.xls")));
  ASSERT_TRUE(dump.ok) << dump.error.toStdString();
  EXPECT_EQ(dump.warnings, QString());
  ASSERT_EQ(dump.sheets.size(), 2u);
  EXPECT_EQ(dump.sheets[0].nrows, 65536);
  EXPECT_EQ(dump.sheets[0].count, 3);
  const XlsCell* last = find_cell(dump.sheets[0], 65535, 2);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->value.toDouble(), 65536.0);
  const XlsCell* text = find_cell(dump.sheets[0], 1, 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->value.toString(), QString(biff8::kMaxCellText, QChar(0x957F)));
  EXPECT_EQ(dump.sheets[1].count, 0);

  // A workbook within the limits writes without a note.
  Workbook small;
  small.set_number(1, 65536, 256, 1);
  ASSERT_TRUE(write_xls(small, path(QStringLiteral("small.xls")), &note, &report));
  EXPECT_TRUE(report.complete());
  EXPECT_TRUE(note.isEmpty()) << note.toStdString();
}

TEST_F(XlsWriterTest, FormatsBeyondExcelsLimitShowAsGeneral) {
  // Each cell its own pattern (a distinct literal suffix): more than the
  // 4000 XF records Excel 97-2003 reads.
  constexpr int kCells = 4100;
  Workbook wb;
  for (int i = 0; i < kCells; ++i) {
    wb.set_format(1, i + 1, 1, QStringLiteral("0\"u%1\"").arg(i));
    wb.set_number(1, i + 1, 1, i);
  }
  XlsWriteReport report;
  const XlsDump dump = round_trip(wb, false, &report);
  EXPECT_EQ(report.general_cells, kCells - (4000 - 16));
  ASSERT_EQ(dump.sheets.size(), 1u);
  ASSERT_EQ(dump.sheets[0].count, kCells);
  EXPECT_EQ(dump.sheets[0].cells[0].format, QStringLiteral("0\"u0\""));
  EXPECT_EQ(dump.sheets[0].cells[3983].format, QStringLiteral("0\"u3983\""));
  EXPECT_EQ(dump.sheets[0].cells[3984].format, QStringLiteral("General"));
  EXPECT_EQ(dump.sheets[0].cells[kCells - 1].value.toDouble(), kCells - 1);
}

// Makes writes beyond `bytes` fail with EFBIG (root included) while alive.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit l = old_;
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

TEST_F(XlsWriterTest, FailedWriteLeavesExistingFileIntact) {
  Workbook wb;
  for (int r = 1; r <= 20000; ++r)
    for (int c = 1; c <= 10; ++c) wb.set_number(1, r, c, r + c);  // about 3.6 MB

  const QByteArray old_content("earlier export, must survive");
  const QString existing = path(QStringLiteral("existing.xls"));
  {
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old_content);
  }
  QFile blocker(path(QStringLiteral("plain-file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.xls")));

  struct FailCase {
    const char* what;
    QString target;
  };
  const FailCase cases[] = {
      {"parent is a regular file", path(QStringLiteral("plain-file/out.xls"))},
      {"target is an existing folder", path(QStringLiteral("folder.xls"))},
      {"missing folder", path(QStringLiteral("no-such-folder/out.xls"))},
      {"no file name", QString()},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    EXPECT_FALSE(write_xls(wb, c.target, &error));
    EXPECT_FALSE(error.isEmpty());
  }
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("folder.xls"))).isDir());

  {  // the disk fills up half-way through the file
    SCOPED_TRACE("write fails part-way");
    QString error;
    bool written;
    {
      FileSizeLimit limit(256 * 1024);
      written = write_xls(wb, existing, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(QStringLiteral("existing.xls"))) << error.toStdString();
  }
  QFile f(existing);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), old_content);
  // No temporary file is left behind.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("existing.xls"), QStringLiteral("plain-file")}));

  // The same workbook writes fine once the space is there.
  QString error;
  ASSERT_TRUE(write_xls(wb, existing, &error)) << error.toStdString();
  const XlsDump dump = read_xls(existing, true);
  ASSERT_TRUE(dump.ok) << dump.error.toStdString();
  EXPECT_EQ(dump.sheets.at(0).count, 200000);
}

}  // namespace
}  // namespace pq
