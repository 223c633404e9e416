// The instrument's log: records taken every few seconds, laid out in pages
// that a page lock makes current. Records are computed from their index, so a
// log of any length costs no memory and reads the same every time.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <set>

#include "sim/load_profile.h"

namespace pq::sim {

enum class RecordLayout { Small, Large };

constexpr int kSmallRecordBytes = 112;
constexpr int kLargeRecordBytes = 548;
constexpr int kSmallPageRecords = 1170;
constexpr int kLargePageRecords = 239;
constexpr int kPageHeaderRegisters = 6;
constexpr double kRecordIntervalS = 3.0;
constexpr int kRecordsPerSetting = 2000;  // the logged mode changes every so many records

class RecordMemory {
 public:
  RecordMemory(std::uint32_t seed, int record_count, RecordLayout layout);

  int record_count() const { return record_count_; }
  RecordLayout layout() const { return layout_; }
  int record_size() const;
  int page_capacity() const;

  // Record `index` (from 0 over all pages), its checksum last; `bad_checksum`
  // stores a checksum that does not match.
  QByteArray record(int index, bool bad_checksum = false) const;

  // `count` registers from `first` of record page `page` (from 1): the header
  // at 0-5, then the page's records; registers past the log read 0.
  // `bad_records` holds 1-based record numbers stored with a wrong checksum.
  QByteArray read_page(int page, int first, int count, const std::set<int>& bad_records) const;

 private:
  std::uint32_t seed_;
  int record_count_;
  RecordLayout layout_;
  LoadProfile profile_;
};

}  // namespace pq::sim
