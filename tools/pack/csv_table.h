// A table saved by a spreadsheet as CSV or TSV, read with libcsv: quoted cells
// may hold the separator, doubled quotes and line breaks. Every row keeps the
// physical line it starts on, for messages.
#pragma once

#include <string>
#include <vector>

struct TableRow {
  int line = 0;  // the line its first cell starts on, from 1
  std::vector<std::string> cells;
};

struct Table {
  char separator = ',';
  std::vector<TableRow> rows;  // the header first; rows of empty cells left out
};

// The separator of a table whose first line is `header`: the one of comma,
// semicolon (what spreadsheets write where the comma is the decimal mark) and
// tab that splits it into the most of `knownColumns`; on a tie, tab for a
// ".tsv" or ".tab" file and comma otherwise.
char SniffSeparator(const std::string& header, const std::vector<std::string>& knownColumns,
                    const std::string& fileName);

// Reads `text` (UTF-8, without a byte-order mark) into `table`, cells split by
// `separator`. On a malformed row returns false, `errorLine` the line its row
// starts on and `problem` what is wrong. Blanks around an unquoted cell are
// dropped, as spreadsheets do.
bool ReadTable(const std::string& text, char separator, Table& table, int* errorLine, std::string* problem);
