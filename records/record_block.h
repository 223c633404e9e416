// One block read's records, decoded: what the download hands the list, block
// by block. Values are held as the list cells store them: each field written
// with its layout's pattern and read back as a number.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "records/record_layout.h"

namespace pq::records {

struct RecordBlock {
  RecordLayout layout = RecordLayout::Small;
  int first_row = 1;  // list row of the first record (the record counter, from 1)
  int count = 0;      // records in the block (a last block may hold fewer than 30)
  // count x geometry(layout).values numbers, record by record; value i of a
  // record goes to list column value_column(layout, i).
  std::vector<double> values;
  // One entry per record: 1 when its checksum did not match ("?" in column 1).
  std::vector<std::uint8_t> checksum_bad;
  // The block's reply as read, for the measurement journal; `kept` when it
  // came from the journal of a download resumed rather than from the line.
  QByteArray raw;
  bool kept = false;

  int last_row() const { return first_row + count - 1; }
  int values_per_record() const { return geometry(layout).values; }
  double value(int record, int index) const {
    return values[static_cast<std::size_t>(record) * values_per_record() + index];
  }
  bool bad(int record) const { return checksum_bad[static_cast<std::size_t>(record)] != 0; }
};

}  // namespace pq::records
