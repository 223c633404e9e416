// The port list: links in a ports folder, the numbering rule for the machine's
// devices, and a real pseudo-terminal published by socat.
#include "platform/system/serial_port_catalog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>

#include "platform/number_format.h"

namespace {

// Returns the canonical path because the catalog reports the resolved target of a link; the
// comparisons then hold even if the temporary folder is itself reached through a link.
QString make_file(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  return QFileInfo(path).canonicalFilePath();
}

struct NumberCase {
  const char* port_name;
  // Zero is free to mean this because port numbers start at 1.
  int number;  // 0: no fixed number
};

TEST(SerialPortCatalog, FixedNumbersFollowTheDeviceName) {
  // Each family has 32 numbers: ttyS0 to ttyS31 give 1 to 32, ttyUSB starts at 33 and ttyACM at
  // 65. An index of 32 would run into the next family's range, so it gets no number, and neither
  // does a bare or prefixed name.
  const NumberCase cases[] = {
      {"ttyS0", 1},     {"ttyS2", 3},     {"ttyS31", 32},  {"ttyS32", 0},   {"ttyUSB0", 33},
      {"ttyUSB5", 38},  {"ttyUSB31", 64}, {"ttyUSB32", 0}, {"ttyACM0", 65}, {"ttyACM1", 66},
      {"ttyACM31", 96}, {"rfcomm0", 0},   {"ttyS", 0},     {"xttyS1", 0},   {"ttyAMA0", 0},
  };
  for (const NumberCase& c : cases) {
    const std::optional<int> number = pq::fixed_port_number(QString::fromLatin1(c.port_name));
    EXPECT_EQ(number.value_or(0), c.number) << c.port_name;
  }
}

TEST(SerialPortCatalog, BoxTextGivesThePortNumberFromItsFourthCharacter) {
  const pq::SerialPortEntry entry{12, QStringLiteral("/dev/ttyS11")};
  EXPECT_EQ(entry.name(), "COM12");
  EXPECT_EQ(entry.box_text(), "COM12 (/dev/ttyS11)");
  // Skipping "COM" leaves "12 (/dev/ttyS11)", and parsing stops at the space, so the digits in the
  // device path do not matter.
  EXPECT_EQ(pq::parse_leading_number(entry.box_text().mid(3)), 12);
}

TEST(SerialPortCatalog, ListsOnlyLiveLinksNamedComN) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir folder(dir.path());
  const QString a = make_file(dir.filePath("device-a"));
  const QString b = make_file(dir.filePath("device-b"));
  // The lower-case link is made first but listed second: the result is ordered by number, whereas
  // sorting by name as text would put COM12 ahead of COM3.
  ASSERT_TRUE(QFile::link(b, folder.filePath("com12")));
  ASSERT_TRUE(QFile::link(a, folder.filePath("COM3")));
  ASSERT_TRUE(QFile::link(dir.filePath("gone"), folder.filePath("COM7")));  // dangling
  ASSERT_TRUE(QFile::link(a, folder.filePath("COMX")));
  ASSERT_TRUE(QFile::link(a, folder.filePath("COM0")));
  make_file(folder.filePath("COM5"));  // not a link

  const std::vector<pq::SerialPortEntry> ports = pq::linked_ports(dir.path());
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].number, 3);
  EXPECT_EQ(ports[0].device, a);
  EXPECT_EQ(ports[1].number, 12);
  EXPECT_EQ(ports[1].device, b);

  EXPECT_EQ(pq::device_for_port(12, dir.path()), b);
  EXPECT_TRUE(pq::device_for_port(7, dir.path()).isEmpty());
  // An unused number gives an empty device, the same answer as for the dangling link 7.
  EXPECT_TRUE(pq::device_for_port(4321, dir.path()).isEmpty());
  EXPECT_TRUE(pq::linked_ports(dir.filePath("missing")).empty());
}

TEST(SerialPortCatalog, MachinePortsFollowLinksAndGiveWayToThem) {
  QTemporaryDir dir;
  const QString linked = make_file(dir.filePath("linked-device"));
  const std::vector<pq::SerialPortEntry> links{{3, linked}};
  const std::vector<pq::MachinePort> machine{
      {"ttyS2", "/dev/ttyS2"},      // its number 3 is a link's: moves on
      {"ttyUSB0", "/dev/ttyUSB0"},  // 33
      {"rfcomm0", "/dev/rfcomm0"},  // no fixed number
      {"linked-device", linked},    // already listed through the link
      {"ttyS0", "/dev/ttyS0"},      // 1
  };
  // Links come first and keep their numbers. Machine ports follow in their given order; one
  // without a fixed number, or whose number is taken, gets the next from 97 up, just past the
  // highest fixed number, 96.
  const std::vector<pq::SerialPortEntry> ports = pq::merge_ports(links, machine);
  // ttyS2 would be 3, which the link holds, so it becomes 97, and rfcomm0 then gets 98. The merged
  // list is not sorted by number.
  const std::vector<std::pair<int, QString>> expected{
      {3, linked},          {97, "/dev/ttyS2"}, {33, "/dev/ttyUSB0"},
      {98, "/dev/rfcomm0"}, {1, "/dev/ttyS0"},
  };
  ASSERT_EQ(ports.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ports[i].number, expected[i].first) << i;
    EXPECT_EQ(ports[i].device, expected[i].second) << i;
  }
}

TEST(SerialPortCatalog, CreatedLinksReplaceOlderOnesAndFailCleanly) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("data/pqdesk/ports");  // created on demand
  const QString first = make_file(dir.filePath("first"));
  const QString second = make_file(dir.filePath("second"));

  QString error;
  ASSERT_TRUE(pq::create_port_link(folder, 9, first, &error)) << error.toStdString();
  EXPECT_EQ(pq::device_for_port(9, folder), first);
  // Linking the same number again points it at the new device instead of failing on the existing
  // link.
  ASSERT_TRUE(pq::create_port_link(folder, 9, second, &error)) << error.toStdString();
  EXPECT_EQ(pq::device_for_port(9, folder), second);
  // Hidden and system entries are listed too, so a temporary or dangling link left by the
  // replacement would show up.
  EXPECT_EQ(
      QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
      QStringList{"COM9"});

  EXPECT_FALSE(pq::create_port_link(folder, 0, second, &error));
  EXPECT_FALSE(error.isEmpty());
  // Cleared so that the text from the refused number 0 cannot pass for the next failure's message.
  error.clear();
  const QString blocked = dir.filePath("plain-file");
  make_file(blocked);
  // The parent is a plain file, so the ports folder cannot be created inside it.
  EXPECT_FALSE(pq::create_port_link(blocked + "/ports", 4, second, &error));
  EXPECT_FALSE(error.isEmpty());

  EXPECT_TRUE(pq::remove_port_link(folder, 9));
  EXPECT_TRUE(pq::device_for_port(9, folder).isEmpty());
}

TEST(SerialPortCatalog, PseudoTerminalLinkedBySocatOpensAsItsPort) {
  QTemporaryDir dir;
  const QString link = dir.filePath("COM21");
  QProcess socat;
  // socat joins two pseudo-terminals and publishes the first through the link COM21, which then
  // looks like any other link in a ports folder.
  socat.start("socat", {"pty,raw,echo=0,link=" + link, "pty,raw,echo=0"});
  ASSERT_TRUE(socat.waitForStarted(5000));
  // socat makes the link once it runs: up to 10 s on a busy machine.
  for (int i = 0; i < 500 && !QFileInfo::exists(link); ++i) QThread::msleep(20);
  ASSERT_TRUE(QFileInfo::exists(link));

  const QString device = pq::device_for_port(21, dir.path());
  ASSERT_TRUE(device.startsWith("/dev/pts/")) << device.toStdString();
  bool listed = false;
  // The list may also hold the machine's own ports, so the test searches for its entry instead of
  // comparing the whole list.
  for (const pq::SerialPortEntry& entry : pq::list_serial_ports(dir.path()))
    listed = listed || (entry.number == 21 && entry.device == device);
  EXPECT_TRUE(listed);
  QSerialPort port(device);
  EXPECT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
  port.close();

  socat.terminate();
  // Waiting matters: the pseudo-terminal goes away when socat exits. Whether its link is removed
  // or left dangling, the lookup below must come back empty.
  ASSERT_TRUE(socat.waitForFinished(5000));
  // The instrument is gone: its number no longer names a device.
  EXPECT_TRUE(pq::device_for_port(21, dir.path()).isEmpty());
}

}  // namespace
