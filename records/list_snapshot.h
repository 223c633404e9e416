// A copy of a workbook taken a slice at a time, so that copying the full
// record list (65536 x 137 cells, a few hundred milliseconds in one go) never
// holds up the GUI thread for more than a frame. The source must not change
// until the copy is done (the records window starts no download meanwhile).
#pragma once

#include <vector>

#include "platform/workbook.h"

namespace pq::records {

class WorkbookSnapshot {
 public:
  explicit WorkbookSnapshot(const Workbook& source);

  // Copies up to about `cells` more cells; true once the copy is complete.
  bool step(long long cells);
  bool done() const { return sheet_ > source_.sheet_count(); }
  // The copy; call once done.
  Workbook take() { return std::move(copy_); }

 private:
  void begin_sheet();

  const Workbook& source_;
  Workbook copy_;
  int sheet_ = 1;
  int column_ = 1;
  int row_ = 1;
  int rows_ = 0;                 // used rows of the sheet being copied
  int columns_ = 0;              // used columns of the sheet being copied
  std::vector<int> format_ids_;  // source format id -> the copy's, -1 not yet interned
};

}  // namespace pq::records
