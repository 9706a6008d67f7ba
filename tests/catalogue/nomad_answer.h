// NOMAD answers shaped like the ones VizieR sends for the program's query:
// a header of 55 lines (comment lines, #Column lines with TABs, a blank
// line, the column names, the units, the dashes), then one TAB-separated
// row per star with blank-padded empty columns, then an empty last line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vellumar::testing {

// The number of header lines before the first data row.
inline constexpr int nomadHeaderLines = 55;

// One data row: the two added position columns, the NOMAD columns with B in
// field 11, V in 13 and R in 15; a missing magnitude is blank-padded.
std::string nomadRow(double ra, double dec, std::optional<double> b, std::optional<double> v,
                     std::optional<double> r);

// The header lines, then the rows, then the empty last line, each line ended
// with `lineEnd`. The answer has nomadHeaderLines + rows + 1 lines.
std::string nomadAnswer(const std::vector<std::string>& rows, const std::string& lineEnd = "\n");

// The answer as the list of lines the parser reads.
std::vector<std::string> nomadAnswerLines(const std::vector<std::string>& rows);

}  // namespace vellumar::testing
