// A parameter read kept whole: sits between the read and its view (which
// sees every call unchanged), gathers each value's register words as the
// instrument sent them beside the value read and the text shown for it,
// and hands them over as one JSON document when the read ends.
//
// A read that ran to its end is kept with its failed values marked (no words,
// no value: nothing is made up for them). A read stopped half-way keeps the
// values it had read, marked unfinished; one stopped before its first value,
// or that never selected page 0, read nothing and keeps nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "journal/run_keeper.h"
#include "params/params_view.h"

namespace pq::params {

// A parameter read's run kind, and its capture, as the journal stores them.
inline const QString kParamsRun = QStringLiteral("params");
inline const QString kParamsCapture = QStringLiteral("params");

// One value of a parameter read as kept.
struct ParamsCaptureValue {
  int reg = -1;
  QString wire;                  // "int32" or "float32"
  QString field;                 // "enable", "upper", "lower" or "editor"
  QString caption;               // the row's caption (with the column for alarm values)
  QByteArray words;              // as sent; empty when the read failed
  std::optional<double> value;   // the register value read
  std::optional<QString> shown;  // the text shown for it after the read; none when that stayed
};

struct ParamsCaptureDoc {
  QString identity;
  bool finished = false;
  int failed = 0;
  std::vector<ParamsCaptureValue> values;
};

QByteArray params_capture_json(const ParamsCaptureDoc& doc);
// None when `json` is not a parameter read's document.
std::optional<ParamsCaptureDoc> parse_params_capture(const QByteArray& json);

// The text shown for a value after `update`: its list entry, its number as
// text, 0/1/2 for an enable state, empty after a failed read; none when what
// was shown stays.
std::optional<QString> shown_text(const params::ValueSlot& slot,
                                  const params::ControlUpdate& update);

class ParamsCapture : public params::ParamsView {
 public:
  ParamsCapture(params::ParamsView& view, std::function<void(const QByteArray&)> keep)
      : view_(view), keep_(std::move(keep)) {}
  // Each read kept by `keeper` as a params run of its own.
  ParamsCapture(params::ParamsView& view, journal::RunKeeper& keeper)
      : ParamsCapture(view, [&keeper](const QByteArray& whole) {
          keeper.keep_one(kParamsRun, kParamsCapture, whole);
        }) {}

  void transfer_progress(const QString& text) override { view_.transfer_progress(text); }
  void transfer_over() override { view_.transfer_over(); }
  void identity_read(const QString& line) override;
  void value_read(const params::ValueSlot* slot, const params::ControlUpdate& update) override;
  void read_started() override;
  void read_words(const params::ValueSlot* slot, const QByteArray& words) override;
  void read_ended(bool finished, int failed) override;
  // The view goes away before its read ended (the window closed while it
  // read: the calls still under way never arrive): what reached it is kept,
  // unfinished.
  void abandon();

 private:
  params::ParamsView& view_;
  // The whole document (whether the read ran to its end is in it: a run
  // ends cleanly either way, the user stopped it or it ended).
  std::function<void(const QByteArray&)> keep_;
  bool reading_ = false;
  ParamsCaptureDoc doc_;
  const params::ValueSlot* words_slot_ = nullptr;
  QByteArray words_;
};

}  // namespace pq::params
