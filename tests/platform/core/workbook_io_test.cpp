/*
 * Checks how a path is mapped to a file type and how write_workbook picks a writer by that type.
 * Files are recognised by their leading bytes, and a VTS file is loaded back to confirm its
 * content.
 */
#include "platform/workbook_io.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using pq::FileType;

TEST(WorkbookIo, FileTypeFollowsTheExtensionInAnyCase) {
  const struct {
    const char* path;
    FileType type;
  } cases[] = {
      {"数据(171013143005).XLS", FileType::Excel97},
      {"/tmp/a.xls", FileType::Excel97},
      {"para.vts", FileType::Vts},
      {"DATA.VTS", FileType::Vts},
      {"out.xlsx", FileType::Xlsx},
      {"out.XLSX", FileType::Xlsx},
      {"out.csv", FileType::Csv},
      {"out.txt", FileType::Unknown},
      {"xls", FileType::Unknown},
      {"/some.xls/file", FileType::Unknown},
      {"", FileType::Unknown},
  };
  // The extension needs a dot in the last path component: neither the bare name "xls" nor the
  // folder in "/some.xls/file" counts.
  for (const auto& c : cases) EXPECT_EQ(pq::file_type_for_path(c.path), c.type) << c.path;
  // The numeric values are pinned, so reordering the enum fails here.
  EXPECT_EQ(static_cast<int>(FileType::Excel97), 11);
  EXPECT_EQ(static_cast<int>(FileType::Vts), 12);
}

QByteArray head(const QString& path, int n) {
  QFile f(path);
  // An unopened file gives an empty array, which can't match a signature.
  return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

TEST(WorkbookIo, WritesEachTypeWithItsOwnWriterAndLoadsVts) {
  QTemporaryDir dir;
  pq::Workbook wb;
  wb.set_text(1, 1, 1, "设置");
  wb.set_number(1, 2, 1, 9600);
  const struct {
    const char* name;
    FileType type;
    QByteArray signature;
  } cases[] = {
      {"a.vts", FileType::Vts, "PQDESKWB"},
      {"a.xlsx", FileType::Xlsx, "PK\x03\x04"},
      {"a.csv", FileType::Csv, "\xEF\xBB\xBF"},
      {"a.XLS", FileType::Excel97, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"},  // compound document
      {"vts-named.bin", FileType::Vts, "PQDESKWB"},  // the type given wins over the name
  };
  for (const auto& c : cases) {
    QString error;
    const QString path = dir.filePath(c.name);
    ASSERT_TRUE(pq::write_workbook(wb, path, c.type, &error)) << c.name << error.toStdString();
    // Reads just as many bytes as the signature has, so the rest of the file doesn't matter.
    EXPECT_EQ(head(path, c.signature.size()), c.signature) << c.name;
  }

  pq::Workbook loaded;
  QString error;
  ASSERT_TRUE(pq::load_workbook(dir.filePath("vts-named.bin"), &loaded, &error));
  EXPECT_EQ(loaded.text(1, 1, 1), "设置");
  EXPECT_EQ(loaded.number(1, 2, 1), 9600);
  // The refused load must report an error and keep the content from the load before it.
  EXPECT_FALSE(pq::load_workbook(dir.filePath("a.xlsx"), &loaded, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(loaded.text(1, 1, 1), "设置");

  // An unknown type must fail before a file is created.
  EXPECT_FALSE(pq::write_workbook(wb, dir.filePath("a.txt"), FileType::Unknown, &error));
  EXPECT_FALSE(QFile::exists(dir.filePath("a.txt")));
}

}  // namespace
