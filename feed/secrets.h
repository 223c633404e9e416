// Passwords and tokens come from a file only its owner can read, or from an
// environment variable; never from a command line or a settings file.
#pragma once

#include <QByteArray>
#include <QString>

namespace pq::feed {

// The environment variables pqlink and pqdesk take credentials from.
inline constexpr const char* kPasswordVariable = "PQLINK_INFLUX_PASSWORD";
inline constexpr const char* kTokenVariable = "PQLINK_INFLUX_TOKEN";

// The file's first line. False with *why when it cannot be read, is empty,
// or group or others may read it (chmod 600 it).
bool read_secret_file(const QString& path, QByteArray* secret, QString* why);

// The variable's value; empty when unset.
QByteArray secret_from_environment(const char* name);

}  // namespace pq::feed
