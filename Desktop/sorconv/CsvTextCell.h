// A cell made from text of the trace file. Such text may hold a comma, a
// quote or a line break, which would shift the columns, or begin like a
// formula, which a spreadsheet would run when it opens the file. Those cells
// are quoted (inner quotes doubled), and a formula start is turned into plain
// text by a leading apostrophe inside the quotes. Every other cell is kept
// byte for byte; cells of numbers never come here.
#pragma once

#include <string>

std::string CsvTextCell(const std::string& text);
