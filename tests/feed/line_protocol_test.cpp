// The feed's pieces without a server: line protocol as InfluxDB reads it
// (escapes, sorted tags, shortest floats that read back the same), the
// gzip body read back by zlib, the write URL and the target's identity,
// and secret files that others can read refused.
#include "feed/line_protocol.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <set>

#include "feed/field_names.h"
#include "feed/gzip.h"
#include "feed/secrets.h"
#include "feed/target.h"

namespace pq::test {
namespace {

// Calls the feed's functions directly and compares their output byte for byte, or reads it back
// with an independent reader: strtof and strtod for numbers, zlib for the packed body. The tests
// follow a point on its way out, from escaped keys and the series through floats and whole points
// to the gzip body and the URL it is posted to. The last one covers how secrets are read from a
// file. They share no state, so each can run alone.
TEST(LineProtocol, EscapesWhatWouldEndAKeyOrValue) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"plain", "plain"},
      {"a b", "a\\ b"},
      {"a,b", "a\\,b"},
      {"a=b", "a\\=b"},
      {"line\nbreak", "line break"},
      {"站 1", "站\\ 1"},
  };
  // The text is decoded as UTF-8, so the non-ASCII row shows that its letter passes through
  // unchanged and only the space gains a backslash.
  for (const auto& c : cases)
    EXPECT_EQ(feed::escape_key(QString::fromUtf8(c.text)), QByteArray(c.escaped)) << c.text;
}

TEST(LineProtocol, SeriesSortsItsTagsAndLeavesEmptyOnesOut) {
  // Given as station, address, line, they come out as address, line, station; the empty instrument
  // goes together with its comma. The comma inside the line's value is escaped, or it would start
  // another tag.
  const feed::Tags tags{{"station", "s 1"}, {"address", "7"}, {"instrument", ""}, {"line", "a,b"}};
  EXPECT_EQ(feed::series_key("pq", tags), QByteArray("pq,address=7,line=a\\,b,station=s\\ 1"));
}

TEST(LineProtocol, FloatsAreTheShortestTextThatReadsBackTheSame) {
  // Takes in zero, a negative, a very small number, the largest float, and fractions that binary
  // cannot hold exactly.
  const float values[] = {230.1f, 0.0f, -1.5f, 1e-7f, 3.4028235e38f, 49.99567f, 1.0f / 3.0f};
  for (const float v : values) {
    QByteArray text;
    feed::append_float(text, v);
    EXPECT_EQ(std::strtof(text.constData(), nullptr), v) << text.constData();
    // InfluxDB stores doubles, so a reader gets the text as a double and narrows it; that way must
    // give the same float too.
    EXPECT_EQ(static_cast<float>(std::strtod(text.constData(), nullptr)), v) << text.constData();
  }
  QByteArray text;
  feed::append_float(text, 230.1f);
  // Widened to double, 230.1f is about 230.100006, so the digits have to be chosen for a float.
  EXPECT_EQ(text, "230.1");
}

TEST(LineProtocol, APointLeavesOutWhatLineProtocolCannotCarry) {
  const char* names[] = {"a", "b", "c"};
  const float values[] = {1.5f, std::numeric_limits<float>::quiet_NaN(), -2.0f};
  QByteArray out;
  // The NaN in the middle goes with its name and its comma, and -2.0f is written as -2.
  EXPECT_TRUE(feed::append_point(out, "pq,x=1", names, values, 3, 1765000000123));
  EXPECT_EQ(out, QByteArray("pq,x=1 a=1.5,c=-2 1765000000123\n"));
  const float none[] = {std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN(),
                        -std::numeric_limits<float>::infinity()};
  // A point needs at least one field. With none left the function returns false and must leave
  // `out` as it was, or the points already in the batch would be followed by a broken line.
  EXPECT_FALSE(feed::append_point(out, "pq", names, none, 3, 1));
  EXPECT_EQ(out, QByteArray("pq,x=1 a=1.5,c=-2 1765000000123\n"));
}

TEST(LineProtocol, FieldNamesAreDistinctAsciiIdentifiers) {
  // Holds std::string, so equal names are found by their text and not by their address.
  std::set<std::string> seen;
  for (const char* name : feed::kFieldNames) {
    EXPECT_TRUE(seen.insert(name).second) << name;
    for (const char* c = name; *c; ++c)
      EXPECT_TRUE((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_') << name;
  }
}

TEST(Gzip, ReadsBackWithZlib) {
  QByteArray text;
  for (int i = 0; i < 5000; ++i)
    text += "pq,station=s voltage=230." + QByteArray::number(i) + " 1\n";
  const QByteArray packed = feed::gzip(text);
  ASSERT_FALSE(packed.isEmpty());
  EXPECT_LT(packed.size(), text.size() / 4);
  z_stream z{};
  // 15 is the largest window, and adding 16 makes zlib accept a gzip header only, so a plain zlib
  // stream would fail here.
  ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);  // gzip only
  // The 16 spare bytes let output that is slightly too long still fit, to be caught by the
  // comparison.
  QByteArray back(text.size() + 16, 0);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(back.data());
  z.avail_out = static_cast<uInt>(back.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  back.resize(static_cast<qsizetype>(z.total_out));
  inflateEnd(&z);
  EXPECT_EQ(back, text);
}

TEST(Target, WritesToWriteWithMillisecondsAndNamesNoSecret) {
  // A trailing slash is not doubled, and a path that already ends in /write is not extended. The
  // identity spells out the default port, 443 for https, where the write URL leaves it out.
  const struct {
    const char* given;
    const char* write;
    const char* identity;
  } cases[] = {
      {"http://db.plant:8086", "http://db.plant:8086/write?db=pq&precision=ms",
       "influx http://db.plant:8086/write db=pq"},
      {"https://db.plant/influx/", "https://db.plant/influx/write?db=pq&precision=ms",
       "influx https://db.plant:443/influx/write db=pq"},
      {"http://vm:8428/write", "http://vm:8428/write?db=pq&precision=ms",
       "influx http://vm:8428/write db=pq"},
      {"http://user@telegraf:8186", "http://telegraf:8186/write?db=pq&precision=ms",
       "influx http://telegraf:80/write db=pq"},
  };
  for (const auto& c : cases) {
    feed::Target t;
    QString why;
    ASSERT_TRUE(feed::parse_target_url(QString::fromLatin1(c.given), &t.url, &why)) << c.given;
    t.db = QStringLiteral("pq");
    t.user = QStringLiteral("user");
    t.password = "s3cret";
    t.token = "t0ken";
    EXPECT_EQ(t.write_url().toString(), QString::fromLatin1(c.write)) << c.given;
    if (QByteArray(c.given).contains('@')) continue;
    EXPECT_EQ(t.identity(), QString::fromLatin1(c.identity)) << c.given;
    EXPECT_FALSE(t.identity().contains(QStringLiteral("s3cret")));
  }
  QUrl url;
  QString why;
  // A password inside the URL is refused, and the reason points to the option that reads it from a
  // file.
  EXPECT_FALSE(feed::parse_target_url(QStringLiteral("http://u:pw@db:8086"), &url, &why));
  EXPECT_TRUE(why.contains(QStringLiteral("--password-file"))) << why.toStdString();
  EXPECT_FALSE(feed::parse_target_url(QStringLiteral("ftp://db"), &url, &why));
}

TEST(Secrets, AFileOthersCanReadIsRefused) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("secret"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Only the first line is the secret: its inner space stays, while the line break and what
  // follows are dropped.
  f.write("pa ss\nsecond line\n");
  f.close();
  // As octal modes these are 600 and 400, taken, and 640 and 604, refused: one read bit for group
  // or others is enough.
  const struct {
    QFileDevice::Permissions mode;
    bool taken;
  } cases[] = {
      {QFileDevice::ReadOwner | QFileDevice::WriteOwner, true},
      {QFileDevice::ReadOwner, true},
      {QFileDevice::ReadOwner | QFileDevice::ReadGroup, false},
      {QFileDevice::ReadOwner | QFileDevice::ReadOther, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(QFile::setPermissions(path, c.mode));
    // New for each case, so a refusal is seen to leave it empty.
    QByteArray secret;
    QString why;
    EXPECT_EQ(feed::read_secret_file(path, &secret, &why), c.taken) << int(c.mode);
    EXPECT_EQ(secret, c.taken ? QByteArray("pa ss") : QByteArray());
    if (!c.taken) {
      EXPECT_TRUE(why.contains(QStringLiteral("chmod 600"))) << why.toStdString();
    }
  }
}

}  // namespace
}  // namespace pq::test
