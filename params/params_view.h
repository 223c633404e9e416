// What a parameter read or write tells whoever shows it (the parameter
// window, pqlink, the tests). Calls arrive through a ViewChannel: queued to
// the GUI thread in the window, direct in pqlink and the tests.
#pragma once

#include <QByteArray>
#include <QString>

#include "params/editor_conversion.h"
#include "params/param_table.h"

namespace pq::params {

class ParamsView {
 public:
  virtual ~ParamsView() = default;
  // How far the transfer has come, in the user's words ("召测:",
  // "设置：已处理 N条参数！"); each text replaces the one before.
  virtual void transfer_progress(const QString& text) = 0;
  // The transfer is over, finished or stopped: its progress is no longer told.
  virtual void transfer_over() = 0;
  // The instrument's identity line, read before the values.
  virtual void identity_read(const QString& line) = 0;
  // One value read, and what it changes in the value shown for it (`slot`
  // points into the static table).
  virtual void value_read(const ValueSlot* slot, const ControlUpdate& update) = 0;

  // A read's course for whoever keeps it whole (the measurement journal);
  // the window itself shows nothing of it. `read_started` comes once page 0
  // is selected, before the identity; `read_words` just before the value's
  // value_read, with the register words as the instrument sent them (two
  // registers, most significant byte first; empty when the read failed);
  // `read_ended` last: `finished` when every selected value was asked for
  // (not stopped half-way), `failed` the values without a valid reply.
  virtual void read_started() {}
  virtual void read_words(const ValueSlot* /*slot*/, const QByteArray& /*words*/) {}
  virtual void read_ended(bool /*finished*/, int /*failed*/) {}
};

}  // namespace pq::params
