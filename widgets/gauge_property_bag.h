// The saved properties of a control: a small UTF-8 text file of
// "Key = value" lines, '#' starting a comment line, kept in order. What a
// value means is the control's business; the bag only keeps the texts.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace pq {

class PropertyBag {
 public:
  // Lines that are neither blank, comment nor "Key = value" are left out and
  // named in `problems`.
  static PropertyBag parse(const QByteArray& text, QStringList* problems = nullptr);
  QByteArray to_text() const;

  // A file or a resource (":/..."); false with `error` set when it cannot be read.
  bool read_file(const QString& path, QString* error, QStringList* problems = nullptr);
  // Written whole or not at all.
  bool write_file(const QString& path, QString* error) const;

  std::optional<QString> value(const QString& key) const;
  // Replaces the key's value, or adds the key at the end.
  void set_value(const QString& key, const QString& text);
  bool empty() const { return entries_.empty(); }

  // First line of a written file.
  void set_heading(const QString& heading) { heading_ = heading; }

 private:
  QString heading_;
  std::vector<std::pair<QString, QString>> entries_;
};

}  // namespace pq
