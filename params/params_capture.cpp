/*
 * Records a parameter read as it passes by and converts the record to and from JSON. ParamsCapture
 * stands in front of another view: its callbacks note what they need and then forward the call to
 * view_. read_started opens a document, the value callbacks fill it, and either read_ended or
 * abandon closes it and hands the JSON to keep_. The flag reading_ ties these together, so calls
 * outside a read are forwarded without being recorded.
 */
#include "params/params_capture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pq::params {

namespace {

using params::ControlUpdate;
using params::Field;
using params::ValueSlot;

// These names go into the stored JSON, so changing one alters the format of records.
QString field_name(Field field) {
  switch (field) {
    case Field::Enable:
      return QStringLiteral("enable");
    case Field::Upper:
      return QStringLiteral("upper");
    case Field::Lower:
      return QStringLiteral("lower");
    case Field::Editor:
      break;
  }
  return QStringLiteral("editor");
}

}  // namespace

// No value means the control was left as it was, while an empty string means it was cleared; the
// JSON keeps the two apart as null and "".
std::optional<QString> shown_text(const ValueSlot& slot, const ControlUpdate& update) {
  using Action = ControlUpdate::Action;
  switch (update.action) {
    case Action::Keep:
      return std::nullopt;
    case Action::Clear:
      return QString();
    case Action::SetText:
      return update.text;
    case Action::SetState:
      return QString::number(update.number);
    case Action::Select:
      // An editor's position becomes its entry text: row 17 with 1 gives "电流". A position outside
      // the list, such as 7 there, is kept as the number. Alarm slots skip the lookup, since
      // setting_row throws for their rows.
      if (slot.field == Field::Editor) {
        const QStringList& entries = params::setting_row(slot.row).entries;
        if (update.number >= 0 && update.number < entries.size()) return entries[update.number];
      }
      return QString::number(update.number);
  }
  return std::nullopt;
}

QByteArray params_capture_json(const ParamsCaptureDoc& doc) {
  QJsonArray values;
  for (const ParamsCaptureValue& v : doc.values) {
    QJsonObject o;
    o[QStringLiteral("register")] = v.reg;
    o[QStringLiteral("wire")] = v.wire;
    o[QStringLiteral("field")] = v.field;
    o[QStringLiteral("caption")] = v.caption;
    // Bytes 00 00 00 01 are stored as "00000001", and absent words as null, so the key is present
    // either way.
    o[QStringLiteral("words")] =
        v.words.isEmpty() ? QJsonValue() : QString::fromLatin1(v.words.toHex());
    o[QStringLiteral("value")] = v.value ? QJsonValue(*v.value) : QJsonValue();
    o[QStringLiteral("shown")] = v.shown ? QJsonValue(*v.shown) : QJsonValue();
    values.append(o);
  }
  QJsonObject o;
  o[QStringLiteral("identity")] = doc.identity;
  o[QStringLiteral("finished")] = doc.finished;
  o[QStringLiteral("failed")] = doc.failed;
  o[QStringLiteral("values")] = values;
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Fails only on malformed JSON, a root that is not an object, or a missing values array. Other
// absent members take defaults: empty text, false, 0, or -1 for a register.
std::optional<ParamsCaptureDoc> parse_params_capture(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument d = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !d.isObject()) return std::nullopt;
  const QJsonObject o = d.object();
  if (!o.value(QStringLiteral("values")).isArray()) return std::nullopt;
  ParamsCaptureDoc doc;
  doc.identity = o.value(QStringLiteral("identity")).toString();
  doc.finished = o.value(QStringLiteral("finished")).toBool();
  doc.failed = o.value(QStringLiteral("failed")).toInt();
  for (const QJsonValue& item : o.value(QStringLiteral("values")).toArray()) {
    // An item that is not an object becomes an empty one and yields a value with register -1
    // instead of being dropped.
    const QJsonObject v = item.toObject();
    ParamsCaptureValue value;
    value.reg = v.value(QStringLiteral("register")).toInt(-1);
    value.wire = v.value(QStringLiteral("wire")).toString();
    value.field = v.value(QStringLiteral("field")).toString();
    value.caption = v.value(QStringLiteral("caption")).toString();
    const QJsonValue words = v.value(QStringLiteral("words"));
    if (words.isString()) value.words = QByteArray::fromHex(words.toString().toLatin1());
    const QJsonValue number = v.value(QStringLiteral("value"));
    if (number.isDouble()) value.value = number.toDouble();
    const QJsonValue shown = v.value(QStringLiteral("shown"));
    if (shown.isString()) value.shown = shown.toString();
    doc.values.push_back(std::move(value));
  }
  return doc;
}

// Everything from an earlier read is dropped first, so its words cannot attach to a value of this
// one.
void ParamsCapture::read_started() {
  reading_ = true;
  doc_ = {};
  words_slot_ = nullptr;
  view_.read_started();
}

void ParamsCapture::identity_read(const QString& line) {
  if (reading_) doc_.identity = line;
  view_.identity_read(line);
}

// Must come before the value_read of the same slot, which picks the words up; only the latest
// words are held.
void ParamsCapture::read_words(const ValueSlot* slot, const QByteArray& words) {
  words_slot_ = slot;
  words_ = words;
  view_.read_words(slot, words);
}

void ParamsCapture::value_read(const ValueSlot* slot, const ControlUpdate& update) {
  if (reading_ && slot) {
    ParamsCaptureValue v;
    v.reg = slot->reg;
    v.wire = slot->wire == params::WireKind::Float32 ? QStringLiteral("float32")
                                                     : QStringLiteral("int32");
    v.field = field_name(slot->field);
    v.caption = slot->caption;
    // Compares slot addresses, so words of another slot are not taken. A value without words stays
    // empty, which abandon counts as a failure.
    if (words_slot_ == slot) v.words = words_;
    v.value = update.value;
    v.shown = shown_text(*slot, update);
    doc_.values.push_back(std::move(v));
  }
  // Words serve one value only; a second value_read for the same slot needs new ones.
  words_slot_ = nullptr;
  view_.value_read(slot, update);
}

void ParamsCapture::read_ended(bool finished, int failed) {
  if (reading_) {
    reading_ = false;
    doc_.finished = finished;
    doc_.failed = failed;
    // A finished read is kept even with no values, an unfinished one only if it got some.
    if (keep_ && (finished || !doc_.values.empty())) keep_(params_capture_json(doc_));
  }
  view_.read_ended(finished, failed);
}

// Closes a read that will not reach its end, without telling view_. With no count supplied,
// failures are the values lacking words: five values, two without words, give 2. Clearing reading_
// keeps a later read_ended from storing the record again.
void ParamsCapture::abandon() {
  if (!reading_) return;
  reading_ = false;
  doc_.finished = false;
  doc_.failed = 0;
  for (const ParamsCaptureValue& v : doc_.values)
    if (v.words.isEmpty()) ++doc_.failed;
  if (keep_ && !doc_.values.empty()) keep_(params_capture_json(doc_));
}

}  // namespace pq::params
