// pqlink's configuration file: one "register kind value" line per parameter
// value, the caption as a comment behind it, the identity on top:
//
//   # identity: 仪表型号:PQA-30软件版本:V2.105...
//   128 int32 1  # 电压报警 使能
//   130 float32 253  # 电压报警 上限值
//
// "#" starts a comment; kinds are int32 and float32 and must be the kind of
// the register's value.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "params/param_table.h"
#include "params/write_plan.h"

namespace pq::params {

struct ConfigValue {
  const ValueSlot* slot = nullptr;
  double value = 0;
};

struct Config {
  QString identity;
  std::vector<ConfigValue> values;  // in table order
};

// A value as the file holds it: int32 in plain decimal, float32 with the
// nine significant digits that bring back the same float32.
QString config_value_text(double value, WireKind wire);
QString wire_name(WireKind wire);

// The file's text. `values` in table order; a value that could not be read
// (none) is kept as a comment line saying so, never as a number.
struct ReadValue {
  const ValueSlot* slot = nullptr;
  std::optional<double> value;
};
QByteArray format_config(const QString& identity, const std::vector<ReadValue>& values);

// Parses the file's text; on a malformed line `error` names the line and
// nothing is returned.
std::optional<Config> parse_config(const QByteArray& text, QString* error);

// Reads or writes the file (written atomically: a failed write leaves the old file).
std::optional<Config> read_config_file(const QString& path, QString* error);
bool write_config_file(const QString& path, const QByteArray& text, QString* error);

// The writes of a configuration: the rows it names, its values in table order.
WritePlan plan_from_config(const Config& config);

// Whether two values of a register are the same value on the wire.
bool same_wire_value(double a, double b, WireKind wire);

}  // namespace pq::params
