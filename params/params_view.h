// The parameter window's side of a read or write. Calls arrive through a
// ViewChannel: queued to the GUI thread in the window, direct in pqlink and
// the tests.
#pragma once

#include <QByteArray>
#include <QString>

#include "params/editor_conversion.h"
#include "params/param_table.h"

namespace pq::params {

class ParamsView {
 public:
  virtual ~ParamsView() = default;
  // Label2(1): the progress text, shown.
  virtual void show_progress(const QString& text) = 0;
  virtual void hide_progress() = 0;
  // Label4: the identity line.
  virtual void show_identity(const QString& line) = 0;
  // A value read into its control (`slot` points into the static table).
  virtual void show_value(const ValueSlot* slot, const ControlUpdate& update) = 0;

  // A read's course for whoever keeps it whole (the measurement journal);
  // the window itself shows nothing of it. `read_started` comes once page 0
  // is selected, before the identity; `read_words` just before the value's
  // show_value, with the register words as the instrument sent them (two
  // registers, most significant byte first; empty when the read failed);
  // `read_ended` last: `finished` when every selected value was asked for
  // (not stopped half-way), `failed` the values without a valid reply.
  virtual void read_started() {}
  virtual void read_words(const ValueSlot* /*slot*/, const QByteArray& /*words*/) {}
  virtual void read_ended(bool /*finished*/, int /*failed*/) {}
};

}  // namespace pq::params
