// The instrument's logged records as the download sees them: two record
// layouts, the page and block geometry of each, and which column of the record
// list every field goes to.
//
// Every field is 4 bytes, big-endian. The small layout (112 bytes) holds 26
// floats, the mode code (int32) and the checksum; the large layout (548 bytes)
// holds 135 values (floats, except field 26, the standard code, an int32), the
// mode code (int32) and the checksum. The checksum is the plain sum of the
// record's bytes before it, each 0 to 255, as a signed 32-bit integer.
#pragma once

#include <QString>
#include <optional>

namespace pq::records {

enum class RecordLayout { Small, Large };

// The record list: sheet "记录", one row per record from row 1.
inline constexpr int kListColumns = 137;
inline constexpr int kChecksumColumn = 1;   // "?" when the checksum does not match
inline constexpr int kModeColumn = 137;     // the mode code of either layout
inline constexpr int kStandardColumn = 28;  // large layout only
// untranslated: the sheet of the template data.vts, which the original program reads too
inline constexpr const char* kListSheetName = "记录";
inline constexpr const char* kChecksumMark = "?";
// Rows the list can hold; a header announcing more records is refused.
inline constexpr int kMaxListRows = 1048576;

// Registers 0-5 of every record page: page number, record count, record size.
inline constexpr int kHeaderRegisters = 6;
inline constexpr int kFirstRecordRegister = 6;

struct LayoutGeometry {
  RecordLayout layout;
  int record_bytes;     // 112 or 548
  int fields;           // 28 or 137, the checksum last
  int page_records;     // records per page: 1170 or 239
  int blocks_per_page;  // block reads per page: 39 or 239
  int block_registers;  // registers per block read: 1680 or 274
  int block_records;    // records per block: 30 or 1
  int values;           // list values per record (columns 2.. and 137): 27 or 136
  const char* pattern;  // how each value is written: "######0.000###" or "######0.000"
  int decimals;         // the most decimals the pattern shows: 6 or 3
};

const LayoutGeometry& geometry(RecordLayout layout);

// The layout of a header's record size: 112 small, 548 large, anything else none.
std::optional<RecordLayout> layout_for_size(int record_size);

// List column of value `index` (0 .. values-1) of a record: fields 0-25 go to
// columns 2-27; the small layout's mode code (value 26) to column 137; the
// large layout's values 26-135 to columns 28-137.
inline int value_column(RecordLayout layout, int index) {
  if (layout == RecordLayout::Small && index == 26) return kModeColumn;
  return index + 2;
}

// Fields decoded as integers rather than floats: the small layout's field 26
// (mode code), the large layout's fields 26 (standard code) and 135 (mode code).
inline bool is_integer_field(RecordLayout layout, int field) {
  if (layout == RecordLayout::Small) return field == 26;
  return field == 26 || field == 135;
}

// Pages the download walks besides the last partial one: the record count
// divided by the page capacity, rounded down.
inline int full_pages(RecordLayout layout, int record_count) {
  return record_count / geometry(layout).page_records;
}

// First register of block read `k` of a page.
inline int block_first_register(RecordLayout layout, int k) {
  return kFirstRecordRegister + geometry(layout).block_registers * k;
}

}  // namespace pq::records
