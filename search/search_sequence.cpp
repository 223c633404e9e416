/*
 * Sweeps the address range once per baud rate, setting the link to each pair and sending one short
 * read, and counts as found whatever gives a good reply or an exception of its own. The link's
 * settings are saved before the sweep and put back after it. Progress, hits and the end go to the
 * view as they happen, and the prompter is told only of a line that could not be used or a full
 * search without a hit. The parsers below turn typed text into the plan's range and rates.
 */
#include "search/search_sequence.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>

#include "link/request_cycle.h"
#include "search/probe_timer.h"

namespace pq::search {

const std::vector<int>& standard_bauds() {
  static const std::vector<int> bauds = {9600, 19200, 38400, 57600, 115200};
  return bauds;
}

namespace {

// Modbus's gateway path unavailable (10) and gateway target failed to respond (11).
bool is_gateway_exception(int code) { return code == 10 || code == 11; }

}  // namespace

SearchSequence::SearchSequence(ViewChannel<SearchView> view, SearchPlan plan)
    : view_(std::move(view)), plan_(std::move(plan)) {}

void SearchSequence::run(SequenceContext& context) {
  LinkCore& link = context.link();
  const LinkSettings kept = link.settings();
  std::vector<int> bauds = plan_.bauds;
  // An empty list means the rate the link is already set to.
  if (bauds.empty()) bauds = {kept.baud};
  if (link.network_mode()) bauds.resize(1);  // the converter's serial side keeps its own
  // 1-247 with five rates gives 247 * 5 = 1235 probes.
  const int total = plan_.address_count() * static_cast<int>(bauds.size());
  const int margin = plan_.margin_ms < 0 ? kProbeMarginMs : plan_.margin_ms;

  bool stopped = false;
  bool ended = false;
  QString refused;  // why the line could not be used
  for (const int baud : bauds) {
    if (ended) break;
    CycleOptions options;
    // The wait depends on the rate: at 19200 baud the wire time is 17 ms, which with the default
    // margin makes 67 ms.
    options.reply_timeout_ms = probe_timeout_ms(baud, margin);
    // Silence is the usual answer in a sweep, and each repeat would add a full timeout for every
    // empty address.
    options.read_attempts = 1;
    timers_used_.push_back(options.reply_timeout_ms);
    for (int address = plan_.first_address; address <= plan_.last_address; ++address) {
      if (context.stop_requested() || soft_stop_requested()) {
        // The break leaves only the address loop; `ended` stops the loop over the rates.
        stopped = ended = true;
        break;
      }
      // The values are captured by copy, so the call does not depend on probes_ or the loop
      // variables staying unchanged.
      view_([done = probes_, total, address, baud](SearchView& v) {
        v.search_progress(done, total, address, baud);
      });
      link.set_settings(LinkSettings{address, kept.port, baud});
      RequestCycle cycle(link, options);
      const ReadResult r = cycle.TX(kProbeFirstRegister, ValueKind::Bytes, kProbeRegisters);
      if (r.outcome == Outcome::Stopped) {
        stopped = ended = true;
        break;
      }
      // If one request cannot be sent, the sweep ends instead of failing at every address. Like a
      // stopped probe, it is not counted.
      if (r.outcome == Outcome::NotSent) {
        refused = cycle.last_error();
        ended = true;
        break;
      }
      ++probes_;
      // Any exception but the two gateway ones still proves that something answers at this
      // address, so it becomes a hit without an identity.
      if (!r.good() && r.outcome != Outcome::Exception) continue;
      // A gateway answers for a unit id where nobody is: that is no instrument.
      if (r.outcome == Outcome::Exception && is_gateway_exception(r.exception_code)) continue;
      // A good reply is 17 bytes: address, function and byte count, then 12 data bytes from offset
      // 3, then the two CRC bytes.
      SearchHit hit{
          address, baud,
          r.good()
              ? probe_identity(r.reply.mid(3, 2 * kProbeRegisters))
              : QCoreApplication::translate("pq::search", "异常应答 %1").arg(r.exception_code)};
      hits_.push_back(hit);
      view_([hit](SearchView& v) { v.instrument_found(hit); });
      if (plan_.stop_at_first) {
        ended = true;
        break;
      }
    }
  }
  // The loops are left only by break or by running out, so every ending passes here and the link
  // gets its former address and baud rate back.
  link.set_settings(kept);
  view_([probes = probes_, found = int(hits_.size()), stopped](SearchView& v) {
    v.search_ended(probes, found, stopped);
  });
  if (!refused.isEmpty())
    context.prompter().tell(QCoreApplication::translate("pq::search", "搜索中止：%1").arg(refused));
  else if (!stopped && hits_.empty())
    context.prompter().tell(QCoreApplication::translate("pq::search", "未找到仪表！"));
}

// Short data is padded with zeros and long data cut, so there are exactly 12 bytes: 6 of model,
// then 6 of version.
QString probe_identity(const QByteArray& data) {
  const QByteArray bytes = data.leftJustified(2 * kProbeRegisters, '\0', true);
  // The registers hold the model and version only while the instrument shows
  // its parameter page; on another page (after a record download, say) they
  // are measurements, and a probe never selects a page.
  const bool text = std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == 0 || (b >= 0x20 && b < 0x7f);
  });
  if (!text) return QCoreApplication::translate("pq::search", "仪表已应答(不在参数页，型号未读出)");
  return QCoreApplication::translate("pq::search", "仪表型号:%1软件版本:%2")
      .arg(QString::fromLatin1(bytes.left(6)), QString::fromLatin1(bytes.mid(6, 6)));
}

// A single number is a range of one: "5" gives 5 to 5. "0-3", "9-3" and "1-248" are refused, and
// the outputs are then left untouched.
bool parse_address_range(const QString& text, int* first, int* last) {
  static const QRegularExpression pattern(
      QStringLiteral("^\\s*(\\d{1,3})\\s*(?:-\\s*(\\d{1,3}))?\\s*$"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return false;
  const int a = m.captured(1).toInt();
  const int b = m.captured(2).isEmpty() ? a : m.captured(2).toInt();
  // With a <= b, checking the low end of a and the high end of b bounds both.
  if (a < 1 || b > 247 || a > b) return false;
  *first = a;
  *last = b;
  return true;
}

// Empty parts are skipped, so "9600,,19200," gives two rates, while "," alone is refused. Order
// and duplicates are kept: a rate typed twice is swept twice. `bauds` changes only on success.
bool parse_baud_list(const QString& text, std::vector<int>* bauds) {
  std::vector<int> parsed;
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int baud = part.trimmed().toInt(&ok);
    if (!ok || baud < 50 || baud > 4000000) return false;
    parsed.push_back(baud);
  }
  if (parsed.empty()) return false;
  *bauds = std::move(parsed);
  return true;
}

}  // namespace pq::search
