// Decoding records from the bytes of a block read, into the numbers the list
// cells hold.
#pragma once

#include <QByteArray>

#include "records/record_block.h"

namespace pq::records {

// What a list cell holds for a field value: the value written with the
// layout's pattern (`decimals` = its most decimals) and read back as a number.
// `value` is a float32 or int32 field, as a double.
double list_value(RecordLayout layout, double value);

// True when the record's last 4 bytes (int32) equal the sum of the bytes
// before them, each taken as 0 to 255.
bool checksum_matches(const char* record, int record_bytes);

// Decodes `count` records lying back to back from `data` into a block of
// the list starting at `first_row`.
RecordBlock decode_records(RecordLayout layout, const char* data, int count, int first_row);

// The records of a block read's reply (data from byte 3): the first `count`
// records of the block (a block read ending past the record count holds
// fewer). Records missing from a short reply decode as zero bytes.
RecordBlock decode_block(RecordLayout layout, const QByteArray& reply, int count, int first_row);

}  // namespace pq::records
