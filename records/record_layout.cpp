/*
 * Holds the fixed sizes of the two record layouts, checked against each other at compile time, and
 * picks one by layout or by a record's size in bytes.
 */
#include "records/record_layout.h"

namespace pq::records {

namespace {

// A register is two bytes, so 1680 registers carry 3360 bytes, or 30 records of 112. The size,
// block and page numbers must change together, or the asserts below stop the build.
constexpr LayoutGeometry kSmall{RecordLayout::Small, 112, 28, 1170, 39, 1680, 30, 27,
                                "######0.000###",    6};
constexpr LayoutGeometry kLarge{RecordLayout::Large, 548, 137, 239, 239, 274, 1, 136,
                                "######0.000",       3};

// A block read is a whole number of records, and a page a whole number of blocks.
static_assert(kSmall.block_registers * 2 == kSmall.block_records * kSmall.record_bytes);
static_assert(kLarge.block_registers * 2 == kLarge.block_records * kLarge.record_bytes);
static_assert(kSmall.blocks_per_page * kSmall.block_records == kSmall.page_records);
static_assert(kLarge.blocks_per_page * kLarge.block_records == kLarge.page_records);
static_assert(kSmall.fields * 4 == kSmall.record_bytes && kLarge.fields * 4 == kLarge.record_bytes);

}  // namespace

const LayoutGeometry& geometry(RecordLayout layout) {
  return layout == RecordLayout::Small ? kSmall : kLarge;
}

std::optional<RecordLayout> layout_for_size(int record_size) {
  if (record_size == kSmall.record_bytes) return RecordLayout::Small;
  if (record_size == kLarge.record_bytes) return RecordLayout::Large;
  return std::nullopt;
}

}  // namespace pq::records
