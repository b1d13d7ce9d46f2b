/*
 * Splits text saved by a spreadsheet into rows of cells with libcsv, and picks the separator from
 * the header line. SniffSeparator, run on the header before ReadTable, counts how many known
 * column names each candidate separator yields. ReadTable feeds the text to the parser one
 * physical line at a time and marks in a Gatherer the line where the current row starts. The
 * OnCell and OnRowEnd callbacks then store each row with that line and drop rows made only of
 * empty cells.
 */
#include "tools/pack/csv_table.h"

#include <csv.h>

#include <algorithm>
#include <cctype>

#include "tools/pack/messages.h"

namespace {

constexpr char SEPARATORS[] = {',', ';', '\t'};

// Every quote is removed wherever it stands, blanks, CR and LF are trimmed from both ends, and
// letters are lowercased, so a cell of two blanks, "Title" in quotes and a CR becomes "title".
std::string CleanName(std::string cell) {
  cell.erase(std::remove(cell.begin(), cell.end(), '"'), cell.end());
  const std::size_t first = cell.find_first_not_of(" \r\n");
  const std::size_t last = cell.find_last_not_of(" \r\n");
  cell = first == std::string::npos ? "" : cell.substr(first, last - first + 1);
  for (char& c : cell) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return cell;
}

int KnownCount(const std::string& header, char separator, const std::vector<std::string>& known) {
  int count = 0;
  std::size_t start = 0;
  // The `<=` also visits the empty field after a trailing separator: "a,b," split at ',' yields
  // "a", "b" and "".
  while (start <= header.size()) {
    std::size_t end = header.find(separator, start);
    if (end == std::string::npos) end = header.size();
    const std::string name = CleanName(header.substr(start, end - start));
    count += std::find(known.begin(), known.end(), name) != known.end() ? 1 : 0;
    start = end + 1;
  }
  return count;
}

bool EndsWith(const std::string& text, const char* end) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string suffix = end;
  return lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The parser's callbacks gather cells into rows, each row with the line it
// began on: rows are fed one physical line at a time, so the line fed when a
// row's first byte goes in is its line.
struct Gatherer {
  Table& table;
  TableRow row;
  int rowStart = 0;  // 0: no row begun yet
};

void OnCell(void* data, std::size_t size, void* self) {
  auto* g = static_cast<Gatherer*>(self);
  g->row.cells.emplace_back(data == nullptr ? "" : std::string(static_cast<const char*>(data), size));
}

void OnRowEnd(int, void* self) {
  auto* g = static_cast<Gatherer*>(self);
  g->row.line = g->rowStart;
  // A row such as ",,," holds only empty cells and is skipped. Resetting rowStart lets the next
  // non-blank line mark the start of the following row.
  const bool empty = std::all_of(g->row.cells.begin(), g->row.cells.end(), [](const std::string& c) { return c.empty(); });
  if (!empty) g->table.rows.push_back(std::move(g->row));
  g->row = {};
  g->rowStart = 0;
}

// Only the blank is trimmed: a tab may be the separator.
int IsBlank(unsigned char c) { return c == ' ' ? 1 : 0; }

// A line ends at LF, CR LF or a lone CR, as spreadsheets of every system write them.
std::size_t LineEnd(const std::string& text, std::size_t from) {
  const std::size_t end = text.find_first_of("\r\n", from);
  if (end == std::string::npos) return text.size();
  // For "a\r\nb" from 0 this returns 3, and for "a\rb" it returns 2. The position is just past the
  // break, so the break bytes reach the parser with their own line.
  return text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
}

class Parser {
 public:
  // ok_ records whether csv_init succeeded, and the destructor frees only in that case. Copying is
  // deleted so the parser's buffers have one owner.
  Parser() { ok_ = csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) == 0; }
  ~Parser() {
    if (ok_) csv_free(&parser_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  bool Ok() const { return ok_; }
  csv_parser* Get() { return &parser_; }

 private:
  csv_parser parser_{};
  bool ok_ = false;
};

}  // namespace

char SniffSeparator(const std::string& header, const std::vector<std::string>& knownColumns,
                    const std::string& fileName) {
  const char byName = EndsWith(fileName, ".tsv") || EndsWith(fileName, ".tab") ? '\t' : ',';
  char best = byName;
  int bestCount = KnownCount(header, byName, knownColumns);
  // A candidate replaces the current best only on a strictly higher count, so a tie keeps the
  // separator chosen by file name. Example: for "title;answer" with both names known, comma counts
  // 0 and semicolon counts 2.
  for (char separator : SEPARATORS) {
    const int count = KnownCount(header, separator, knownColumns);
    if (count > bestCount) best = separator, bestCount = count;
  }
  return best;
}

bool ReadTable(const std::string& text, char separator, Table& table, int* errorLine, std::string* problem) {
  table.separator = separator;
  table.rows.clear();
  Parser parser;
  if (!parser.Ok()) {
    *errorLine = 0;
    *problem = Say("out of memory");
    return false;
  }
  csv_set_delim(parser.Get(), static_cast<unsigned char>(separator));
  csv_set_space_func(parser.Get(), IsBlank);
  Gatherer gatherer{table, {}, 0};
  int line = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = LineEnd(text, start);
    ++line;
    // A line of only blanks, CR or LF does not begin a row, because npos compares above end. An
    // empty line before a row therefore never becomes that row's line.
    const bool blank = text.find_first_not_of(" \r\n", start) >= end;
    if (gatherer.rowStart == 0 && !blank) gatherer.rowStart = line;
    const std::size_t size = end - start;
    // libcsv consumes fewer bytes than it is given only on an error. The reported line is where
    // the current row starts, which for a quoted cell spanning lines is earlier than where parsing
    // stopped; that is why the second message names the stopping line.
    if (csv_parse(parser.Get(), text.data() + start, size, OnCell, OnRowEnd, &gatherer) != size) {
      *errorLine = gatherer.rowStart != 0 ? gatherer.rowStart : line;
      if (csv_error(parser.Get()) != CSV_EPARSE) {
        *problem = csv_strerror(csv_error(parser.Get()));
      } else if (line == *errorLine) {
        *problem = Say("a quote stands inside a cell that does not start with one, or text follows a closing quote; "
                       "a cell holding quotes is written between quotes, each of its own quotes doubled (\"\")");
      } else {
        *problem = Say("a quote stands on line {1} inside a cell that does not start with one, or text follows a "
                       "closing quote; a cell holding quotes is written between quotes, each of its own quotes "
                       "doubled (\"\")",
                       {std::to_string(line)});
      }
      return false;
    }
    start = end;
  }
  // With CSV_STRICT_FINI, finishing while a quoted cell is still open fails, and this is reported
  // on the first line of that row.
  if (csv_fini(parser.Get(), OnCell, OnRowEnd, &gatherer) != 0) {
    *errorLine = gatherer.rowStart != 0 ? gatherer.rowStart : line;
    *problem = Say("a quote opens a cell on this row and is never closed");
    return false;
  }
  return true;
}
