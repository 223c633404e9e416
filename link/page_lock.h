// Locking a page of the instrument's memory and confirming the instrument
// stands on it, before a window reads a block.
#pragma once

#include <QString>
#include <cstdint>

#include "link/request_cycle.h"

namespace pq {

inline constexpr std::int32_t kPageWordLive = 0;
inline constexpr std::int32_t kPageWordLock = std::int32_t(0x80000000u);
inline constexpr std::int32_t kPageWordRelease = 0x40000000;

struct PageCheck {
  bool confirmed = false;
  QString message;  // the message to show when not confirmed
};

// The message for a page-information read (registers 0-1, kind 2): empty when
// the page position (low byte of the second value) is 0. A failed read gives
// "召测页面信息失败！" followed by `failure_suffix`.
QString page_position_message(const ReadResult& info, const QString& failure_suffix);

// What the user should change when the last request's reply was plainly the
// other framing ("网关可能工作在Modbus TCP模式…"); empty otherwise.
QString framing_hint(const std::vector<AttemptRecord>& attempts);

// Lock with the page word, read the page information, check position 0. A
// lock refused for its framing says which framing to choose.
// The main window uses page word 0 and "\n\r" after the read failure text.
PageCheck lock_and_check_page(RequestCycle& link, std::int32_t page_word = kPageWordLive,
                              const QString& failure_suffix = QStringLiteral("\n\r"));

}  // namespace pq
