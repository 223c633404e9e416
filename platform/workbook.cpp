/*
 * Stores workbook cells by sheet, column and chunk, with numbers from 1 outside and indexes from 0
 * inside. Workbook checks sheet and cell numbers, then a Sheet finds the chunk and slot; reading
 * an untouched place gives an empty result and allocates nothing, while setters create the chunk.
 * The tag decides how the double beside it is read, so a setter has to release a stored text
 * before it overwrites either. Values and formats change independently. The used extent and the
 * parsed formats are worked out on demand and cached.
 */
#include "platform/workbook.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/number_format.h"

namespace pq {

namespace {

// Cells live in column chunks of 1024 rows: a double and a 16-bit tag per
// cell (10 bytes), allocated only where something was written. The tag holds
// the kind in its low 2 bits and the format id above them. A text cell's
// double holds the index of its text in the sheet's text store, or, for a
// short text of digits and the signs of numbers, dates and times (a log
// row's "12-15 14:14:38" or "230.00"), the text itself packed four bits a
// character: such cells take their 10 bytes and nothing more.
constexpr int kChunkShift = 10;
constexpr int kChunkRows = 1 << kChunkShift;
// Two bits for the kind leave 14 for the format id, so ids have to stay below 16384 or they would
// lose their top bits.
constexpr std::uint16_t kKindMask = 0x3;
// The fourth value of the two bits and not a CellKind of its own: kind_of turns it into Text, so
// callers see no difference.
constexpr std::uint16_t kPackedText = 0x3;  // a text cell whose text is in its double

constexpr char16_t kPackedChars[] = u"0123456789.-: +";
constexpr int kPackedEnd = 15;  // the nibble after the last character
constexpr int kPackedMax = 16;  // characters

int packed_code(QChar c) {
  for (int i = 0; i < kPackedEnd; ++i)
    if (c.unicode() == kPackedChars[i]) return i;
  return -1;
}

// The text packed into the bits of a double, when it fits.
bool pack_text(const QString& text, double& out) {
  if (text.size() > kPackedMax) return false;
  // All ones sets each nibble to the end mark 15; the characters then fill in from the lowest
  // nibble. "2.5" has the codes 2, 10 and 5 and gives 0xFFFFFFFFFFFFF5A2.
  std::uint64_t bits = ~std::uint64_t(0);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int code = packed_code(text[i]);
    if (code < 0) return false;
    bits &= ~(std::uint64_t(0xF) << (4 * i));
    bits |= std::uint64_t(code) << (4 * i);
  }
  // Copies the bits unchanged. The double is often a NaN, so it is good for unpack_text but not
  // for arithmetic or comparison.
  std::memcpy(&out, &bits, sizeof bits);
  return true;
}

QString unpack_text(double packed) {
  std::uint64_t bits;
  std::memcpy(&bits, &packed, sizeof bits);
  QString text;
  for (int i = 0; i < kPackedMax; ++i) {
    const int code = static_cast<int>((bits >> (4 * i)) & 0xF);
    // A text of 16 characters has no end mark; the loop's limit ends it.
    if (code == kPackedEnd) break;
    text.append(QChar(kPackedChars[code]));
  }
  return text;
}

// Starts as all zeros. A zero tag means empty with the general format, which is also what
// Sheet::tag answers where there is no chunk, so CellKind::Empty has to stay 0.
struct Chunk {
  std::array<double, kChunkRows> values{};
  std::array<std::uint16_t, kChunkRows> tags{};
};

struct Column {
  std::vector<std::unique_ptr<Chunk>> chunks;
};

bool is_packed(std::uint16_t tag) { return (tag & kKindMask) == kPackedText; }
// A text in the text store (not packed).
bool is_stored_text(std::uint16_t tag) {
  return (tag & kKindMask) == static_cast<int>(CellKind::Text);
}
CellKind kind_of(std::uint16_t tag) {
  return is_packed(tag) ? CellKind::Text : static_cast<CellKind>(tag & kKindMask);
}
// Tag 23 is 5 << 2 | 3, format 5 on a packed text.
int format_of(std::uint16_t tag) { return tag >> 2; }
std::uint16_t make_tag(CellKind kind, int format) {
  return static_cast<std::uint16_t>((format << 2) | static_cast<int>(kind));
}

}  // namespace

// The cells, texts and formats of one sheet. Its methods expect row and col from 1 up and do not
// check them; Workbook does that first. An entry in `texts` belongs to one cell and is not shared,
// so it can be released with that cell.
class Sheet {
 public:
  explicit Sheet(const QString& sheet_name) : name(sheet_name) {
    formats.emplace_back();
    format_ids.insert(QString(), 0);
  }

  // Written out because chunks are held by unique_ptr and have to be copied one by one; null
  // entries stay null. `parsed` is left out, being a cache that fills again on use. A new field
  // has to be added here by hand.
  Sheet(const Sheet& other)
      : name(other.name),
        explicit_rows(other.explicit_rows),
        texts(other.texts),
        free_texts(other.free_texts),
        formats(other.formats),
        format_ids(other.format_ids),
        last_row(other.last_row),
        last_col(other.last_col),
        extent_stale(other.extent_stale) {
    columns.resize(other.columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const auto& src = other.columns[c].chunks;
      auto& dst = columns[c].chunks;
      dst.resize(src.size());
      for (std::size_t k = 0; k < src.size(); ++k)
        if (src[k]) dst[k] = std::make_unique<Chunk>(*src[k]);
    }
  }

  // The chunk holding (row, col), or null when nothing was written there.
  const Chunk* chunk(int row, int col) const {
    if (col > static_cast<int>(columns.size())) return nullptr;
    const auto& chunks = columns[col - 1].chunks;
    const std::size_t k = static_cast<std::size_t>(row - 1) >> kChunkShift;
    return k < chunks.size() ? chunks[k].get() : nullptr;
  }

  // Grows the column and chunk lists only as far as needed and allocates the one chunk. The
  // reference stays valid when those lists grow later, as each chunk is its own allocation.
  Chunk& chunk_for_write(int row, int col) {
    if (col > static_cast<int>(columns.size())) columns.resize(col);
    auto& chunks = columns[col - 1].chunks;
    const std::size_t k = static_cast<std::size_t>(row - 1) >> kChunkShift;
    if (k >= chunks.size()) chunks.resize(k + 1);
    if (!chunks[k]) chunks[k] = std::make_unique<Chunk>();
    return *chunks[k];
  }

  // Row 1 is slot 0, row 1024 is slot 1023 and row 1025 is slot 0 of the next chunk. The mask
  // works because kChunkRows is a power of two.
  static int slot(int row) { return (row - 1) & (kChunkRows - 1); }

  std::uint16_t tag(int row, int col) const {
    const Chunk* c = chunk(row, col);
    return c ? c->tags[slot(row)] : 0;
  }

  // Only for a cell whose tag is_stored_text; otherwise the double is no index. The caller has to
  // replace the cell's tag and value afterwards, or it would point to an entry that set_text hands
  // to another cell.
  void release_text(const Chunk& c, int s) {
    const auto index = static_cast<std::uint32_t>(c.values[s]);
    texts[index].clear();
    free_texts.push_back(index);
  }

  // Can only raise the extent; lowering it is left to refresh_extent.
  void note_written(int row, int col) {
    last_row = std::max(last_row, row);
    last_col = std::max(last_col, col);
  }

  // Empties one cell of a chunk, keeping its format.
  void empty_slot(Chunk& c, int s) {
    const std::uint16_t t = c.tags[s];
    if (kind_of(t) == CellKind::Empty) return;
    if (is_stored_text(t)) release_text(c, s);
    c.tags[s] = make_tag(CellKind::Empty, format_of(t));
    c.values[s] = 0;
    // The cell may have been the last one in use. Finding out takes a scan, which waits until the
    // extent is asked for, so clearing a large range costs one scan and not one per cell.
    extent_stale = true;
  }

  // Searches each column backwards from its last chunk and stops at the first cell that is not
  // empty; a format alone does not count. Slot 3 of chunk 1 is row 1 * 1024 + 3 + 1 = 1028, and
  // `found` stays 0 when a chunk has nothing.
  void refresh_extent() const {
    if (!extent_stale) return;
    int rows = 0;
    int cols = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const auto& chunks = columns[c].chunks;
      for (std::size_t k = chunks.size(); k-- > 0;) {
        if (!chunks[k]) continue;
        int found = 0;
        for (int s = kChunkRows - 1; s >= 0 && !found; --s)
          if (kind_of(chunks[k]->tags[s]) != CellKind::Empty)
            found = static_cast<int>(k) * kChunkRows + s + 1;
        if (found) {
          rows = std::max(rows, found);
          cols = static_cast<int>(c) + 1;
          break;
        }
      }
    }
    last_row = rows;
    last_col = cols;
    extent_stale = false;
  }

  // Parses a pattern on first use. The pattern of an id does not change, so an entry needs no
  // renewing, and unique_ptr keeps returned references valid when the list grows.
  const NumberFormat& parsed_format(int id) const {
    if (parsed.size() < formats.size()) parsed.resize(formats.size());
    auto& slot = parsed[id];
    if (!slot) slot = std::make_unique<NumberFormat>(formats[id]);
    return *slot;
  }

  // Gives equal patterns one id; those that NumberFormat takes for general become the empty key
  // and so id 0. Ids are positions in `formats`, from which nothing is removed, so the ids in tags
  // stay valid. A full table gives -1 for a new pattern but still finds those it has.
  int intern(const QString& pattern) {
    const QString key = NumberFormat(pattern).is_general() ? QString() : pattern;
    const auto it = format_ids.constFind(key);
    if (it != format_ids.cend()) return it.value();
    if (static_cast<int>(formats.size()) >= Workbook::kMaxFormats) return -1;
    const int id = static_cast<int>(formats.size());
    formats.push_back(key);
    format_ids.insert(key, id);
    return id;
  }

  // An estimate that goes by capacities, since reserved room is taken too. format_ids and `parsed`
  // are not counted.
  std::size_t memory_bytes() const {
    std::size_t bytes = columns.capacity() * sizeof(Column);
    for (const auto& column : columns) {
      bytes += column.chunks.capacity() * sizeof(std::unique_ptr<Chunk>);
      for (const auto& c : column.chunks)
        if (c) bytes += sizeof(Chunk);
    }
    bytes += texts.capacity() * sizeof(QString) + free_texts.capacity() * sizeof(std::uint32_t);
    for (const auto& t : texts) bytes += static_cast<std::size_t>(t.capacity()) * sizeof(QChar);
    for (const auto& f : formats) bytes += static_cast<std::size_t>(f.capacity()) * sizeof(QChar);
    return bytes;
  }

  QString name;
  int explicit_rows = -1;
  std::vector<Column> columns;
  std::vector<QString> texts;
  // Indexes in `texts` that no cell uses; set_text takes from here before it lengthens the store.
  std::vector<std::uint32_t> free_texts;
  std::vector<QString> formats;  // id -> pattern; 0 is general ("")
  QHash<QString, int> format_ids;
  // Filled by const methods, as are the extent fields below, so reading one sheet from several
  // threads at once needs a lock outside.
  mutable std::vector<std::unique_ptr<NumberFormat>> parsed;
  mutable int last_row = 0;
  mutable int last_col = 0;
  mutable bool extent_stale = false;
};

Workbook::Workbook() { sheets_.push_back(std::make_unique<Sheet>(QStringLiteral("Sheet1"))); }
// Defined here because deleting through unique_ptr<Sheet> needs the full type of Sheet.
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

Workbook::Workbook(const Workbook& other) {
  sheets_.reserve(other.sheets_.size());
  for (const auto& s : other.sheets_) sheets_.push_back(std::make_unique<Sheet>(*s));
}

// Copies first and moves afterwards, so an exception during the copy leaves this workbook as it
// was.
Workbook& Workbook::operator=(const Workbook& other) {
  if (this != &other) {
    Workbook copy(other);
    *this = std::move(copy);
  }
  return *this;
}

int Workbook::sheet_count() const { return static_cast<int>(sheets_.size()); }

QString Workbook::sheet_name(int sheet) const {
  return has_sheet(sheet) ? sheets_[sheet - 1]->name : QString();
}

void Workbook::set_sheet_name(int sheet, const QString& name) {
  if (has_sheet(sheet)) sheets_[sheet - 1]->name = name;
}

int Workbook::add_sheet(const QString& name) {
  sheets_.push_back(std::make_unique<Sheet>(name));
  return sheet_count();
}

// Shrinking drops sheets from the end with their contents. New ones are named by position: going
// from 1 to 3 adds Sheet2 and Sheet3.
void Workbook::set_sheet_count(int count) {
  count = std::max(count, 1);  // a workbook always has a sheet
  while (sheet_count() > count) sheets_.pop_back();
  while (sheet_count() < count) add_sheet(QStringLiteral("Sheet%1").arg(sheet_count() + 1));
}

// With cells down to row 40 and an explicit count of 10 this gives 40 and row_count 10; with an
// explicit 100 both give 100, while filled_rows stays at 40. Without an explicit count its -1
// loses to last_row.
int Workbook::used_rows(int sheet) const {
  if (!has_sheet(sheet)) return 0;
  const Sheet& s = *sheets_[sheet - 1];
  s.refresh_extent();
  return std::max(s.last_row, s.explicit_rows);
}

int Workbook::used_columns(int sheet) const {
  if (!has_sheet(sheet)) return 0;
  const Sheet& s = *sheets_[sheet - 1];
  s.refresh_extent();
  return s.last_col;
}

int Workbook::row_count(int sheet) const {
  if (!has_sheet(sheet)) return 0;
  const Sheet& s = *sheets_[sheet - 1];
  if (s.explicit_rows >= 0) return s.explicit_rows;
  s.refresh_extent();
  return s.last_row;
}

int Workbook::filled_rows(int sheet) const {
  if (!has_sheet(sheet)) return 0;
  const Sheet& s = *sheets_[sheet - 1];
  s.refresh_extent();
  return s.last_row;
}

// A negative number drops the explicit count, while 0 is a count like others. Cells below the
// count are kept.
void Workbook::set_row_count(int sheet, int rows) {
  if (!has_sheet(sheet)) return;
  sheets_[sheet - 1]->explicit_rows = rows < 0 ? -1 : std::min(rows, kMaxRows);
}

bool Workbook::has_row_count(int sheet) const {
  return has_sheet(sheet) && sheets_[sheet - 1]->explicit_rows >= 0;
}

CellKind Workbook::kind(int sheet, int row, int col) const {
  if (!has_sheet(sheet) || !is_valid_cell(row, col)) return CellKind::Empty;
  return kind_of(sheets_[sheet - 1]->tag(row, col));
}

// Text is not converted: a text "230.00" gives 0. The test of the kind also keeps a text's index
// or packed bits from coming out as a number.
double Workbook::number(int sheet, int row, int col) const {
  if (!has_sheet(sheet) || !is_valid_cell(row, col)) return 0;
  const Chunk* c = sheets_[sheet - 1]->chunk(row, col);
  if (!c) return 0;
  const int s = Sheet::slot(row);
  return kind_of(c->tags[s]) == CellKind::Number ? c->values[s] : 0;
}

QString Workbook::text(int sheet, int row, int col) const {
  if (!has_sheet(sheet) || !is_valid_cell(row, col)) return QString();
  const Sheet& sh = *sheets_[sheet - 1];
  const Chunk* c = sh.chunk(row, col);
  if (!c) return QString();
  const int s = Sheet::slot(row);
  switch (kind_of(c->tags[s])) {
    case CellKind::Text:
      if (is_packed(c->tags[s])) return unpack_text(c->values[s]);
      return sh.texts[static_cast<std::uint32_t>(c->values[s])];
    case CellKind::Number:
      return sh.parsed_format(format_of(c->tags[s])).format(c->values[s]);
    case CellKind::Empty:
      break;
  }
  return QString();
}

// Leaves numbers out, which text() would return formatted.
QString Workbook::raw_text(int sheet, int row, int col) const {
  if (kind(sheet, row, col) != CellKind::Text) return QString();
  return text(sheet, row, col);
}

QString Workbook::format(int sheet, int row, int col) const {
  if (!has_sheet(sheet)) return QString();
  return sheets_[sheet - 1]->formats[format_id(sheet, row, col)];
}

void Workbook::set_text(int sheet, int row, int col, const QString& text) {
  if (!has_sheet(sheet) || !is_valid_cell(row, col)) return;
  Sheet& sh = *sheets_[sheet - 1];
  if (text.isEmpty()) {  // an empty text leaves an empty cell
    clear_cell(sheet, row, col);
    return;
  }
  Chunk& c = sh.chunk_for_write(row, col);
  const int s = Sheet::slot(row);
  const std::uint16_t t = c.tags[s];
  double packed;
  if (pack_text(text, packed)) {
    // release_text reads the index from the value, so it has to run before the packed text
    // overwrites it.
    if (is_stored_text(t)) sh.release_text(c, s);
    c.values[s] = packed;
    c.tags[s] = static_cast<std::uint16_t>((format_of(t) << 2) | kPackedText);
  } else if (is_stored_text(t)) {
    sh.texts[static_cast<std::uint32_t>(c.values[s])] = text;
  } else {
    std::uint32_t index;
    // The cell was empty, a number or a packed text, so it has no entry yet. A released one is
    // reused before the store grows.
    if (!sh.free_texts.empty()) {
      index = sh.free_texts.back();
      sh.free_texts.pop_back();
      sh.texts[index] = text;
    } else {
      index = static_cast<std::uint32_t>(sh.texts.size());
      sh.texts.push_back(text);
    }
    // A double holds each 32-bit integer exactly, so the index comes back unchanged.
    c.values[s] = index;
    c.tags[s] = make_tag(CellKind::Text, format_of(t));
  }
  sh.note_written(row, col);
}

void Workbook::set_number(int sheet, int row, int col, double value) {
  if (!has_sheet(sheet) || !is_valid_cell(row, col)) return;
  Sheet& sh = *sheets_[sheet - 1];
  Chunk& c = sh.chunk_for_write(row, col);
  const int s = Sheet::slot(row);
  const std::uint16_t t = c.tags[s];
  if (is_stored_text(t)) sh.release_text(c, s);
  c.values[s] = value;
  c.tags[s] = make_tag(CellKind::Number, format_of(t));
  sh.note_written(row, col);
}

void Workbook::set_format(int sheet, int row, int col, const QString& pattern) {
  if (!has_sheet(sheet) || !is_valid_cell(row, col)) return;
  const int id = sheets_[sheet - 1]->intern(pattern);
  // When the format table is full, the cell keeps the format it had.
  if (id >= 0) set_format_id(sheet, row, col, id);
}

int Workbook::format_id(int sheet, int row, int col) const {
  if (!has_sheet(sheet) || !is_valid_cell(row, col)) return 0;
  return format_of(sheets_[sheet - 1]->tag(row, col));
}

int Workbook::format_count(int sheet) const {
  return has_sheet(sheet) ? static_cast<int>(sheets_[sheet - 1]->formats.size()) : 0;
}

QString Workbook::format_pattern(int sheet, int id) const {
  if (!has_sheet(sheet) || id < 0 || id >= format_count(sheet)) return QString();
  return sheets_[sheet - 1]->formats[id];
}

int Workbook::intern_format(int sheet, const QString& pattern) {
  return has_sheet(sheet) ? sheets_[sheet - 1]->intern(pattern) : -1;
}

// Swaps the format bits and keeps the kind bits, those of a packed text included. note_written is
// not called: a format on an empty cell takes up a chunk but does not extend the used range.
void Workbook::set_format_id(int sheet, int row, int col, int id) {
  if (!has_sheet(sheet) || !is_valid_cell(row, col)) return;
  if (id < 0 || id >= format_count(sheet)) return;
  Sheet& sh = *sheets_[sheet - 1];
  if (id == 0 && !sh.chunk(row, col)) return;  // general on an untouched cell
  Chunk& c = sh.chunk_for_write(row, col);
  const int s = Sheet::slot(row);
  c.tags[s] = static_cast<std::uint16_t>((id << 2) | (c.tags[s] & kKindMask));
}

void Workbook::clear_cell(int sheet, int row, int col) { clear_range(sheet, row, col, row, col); }

// The corners may come in either order and lie outside the grid: they are swapped first and cut
// afterwards, and a range wholly outside leaves nothing to loop over. Formats stay, and so do the
// allocated chunks.
void Workbook::clear_range(int sheet, int row1, int col1, int row2, int col2) {
  if (!has_sheet(sheet)) return;
  if (row1 > row2) std::swap(row1, row2);
  if (col1 > col2) std::swap(col1, col2);
  row1 = std::max(row1, 1);
  col1 = std::max(col1, 1);
  row2 = std::min(row2, kMaxRows);
  col2 = std::min(col2, kMaxColumns);
  Sheet& sh = *sheets_[sheet - 1];
  col2 = std::min(col2, static_cast<int>(sh.columns.size()));
  for (int col = col1; col <= col2; ++col) {
    auto& chunks = sh.columns[col - 1].chunks;
    // Goes chunk by chunk, so one that was not allocated is passed in a single step. Rows 1000 to
    // 3000 are done as 1000-1024, 1025-2048 and 2049-3000.
    for (int row = row1; row <= row2;) {
      const std::size_t k = static_cast<std::size_t>(row - 1) >> kChunkShift;
      if (k >= chunks.size()) break;
      const int chunk_end = static_cast<int>(k + 1) * kChunkRows;  // last row of the chunk
      const int stop = std::min(row2, chunk_end);
      if (chunks[k])
        for (int r = row; r <= stop; ++r) sh.empty_slot(*chunks[k], Sheet::slot(r));
      row = stop + 1;
    }
  }
}

// Goes column by column with rows ascending, the order write_sheet needs for its row gaps. The
// visitor must not change the sheet, as the loops hold references into its lists.
void Workbook::visit_cells(int sheet, const CellVisitor& visit) const {
  if (!has_sheet(sheet)) return;
  const Sheet& sh = *sheets_[sheet - 1];
  for (std::size_t c = 0; c < sh.columns.size(); ++c) {
    const auto& chunks = sh.columns[c].chunks;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
      if (!chunks[k]) continue;
      const Chunk& chunk = *chunks[k];
      for (int s = 0; s < kChunkRows; ++s) {
        const std::uint16_t t = chunk.tags[s];
        // Empty with the general format. An empty cell that has another format has a nonzero tag
        // and is visited.
        if (t == 0) continue;
        const CellKind kind = kind_of(t);
        visit(static_cast<int>(k) * kChunkRows + s + 1, static_cast<int>(c) + 1, kind, format_of(t),
              kind == CellKind::Number ? chunk.values[s] : 0.0);
      }
    }
  }
}

std::size_t Workbook::memory_bytes() const {
  std::size_t bytes = sheets_.capacity() * sizeof(std::unique_ptr<Sheet>);
  // Sheet::memory_bytes counts what the sheet allocates, not the Sheet object, which is added
  // here.
  for (const auto& s : sheets_) bytes += sizeof(Sheet) + s->memory_bytes();
  return bytes;
}

}  // namespace pq
