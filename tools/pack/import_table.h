// ploxa-pack import: a quiz description from a table saved as CSV or TSV.
#pragma once

#include <ostream>
#include <string>
#include <vector>

extern const char* const IMPORT_HELP;

// import TABLE [-o DESCRIPTION] [--encoding windows-1252]: one question per row
// under a header row naming the columns; the kind of quiz from the columns
// there. Every problem is reported with the line its row starts on, and then
// nothing is written.
int ImportTable(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
