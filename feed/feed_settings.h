// pqdesk's feed of the plant's database as the settings file keeps it: rows
// 50-55 of para.vts, column 1 (only pqdesk reads them; other programs keep
// them as they are). No secret is kept there: the password or token comes
// from a file only its owner can read, named in row 55, or from pqlink's
// environment variables (feed/secrets.h).
#pragma once

#include <QString>

#include "feed/target.h"
#include "platform/workbook.h"

namespace pq::feed {

inline constexpr int kRowFeedOn = 50;
inline constexpr int kRowFeedUrl = 51;
inline constexpr int kRowFeedDatabase = 52;
inline constexpr int kRowFeedStation = 53;
inline constexpr int kRowFeedUser = 54;
inline constexpr int kRowFeedSecretFile = 55;

struct FeedSettings {
  bool on = false;
  QString url;
  QString database;
  QString station;      // empty: this machine's name
  QString user;         // with a password; empty: a token, if any
  QString secret_file;  // the password (with a user) or the token; empty: the environment
  bool operator==(const FeedSettings&) const = default;
};

FeedSettings read_feed_settings(const Workbook& book);
void write_feed_settings(Workbook& book, const FeedSettings& settings);

// The target and the station the settings name, the secret read: false with
// *why (in the program's words) when they cannot be used.
bool feed_target(const FeedSettings& settings, Target* target, QString* station, QString* why);

}  // namespace pq::feed
