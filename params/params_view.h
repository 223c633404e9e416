// The parameter window's side of a read or write. Calls arrive through a
// ViewChannel: queued to the GUI thread in the window, direct in pqlink and
// the tests.
#pragma once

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
};

}  // namespace pq::params
