#include "CsvTextCell.h"

#include <cstring>

namespace {

// Characters that make a spreadsheet read a cell as a formula.
constexpr const char FormulaStarts[] = "=+-@\t\r";
// Characters that break the row and column structure of the text.
constexpr const char StructureChars[] = ",\"\n\r";

}  // namespace

std::string CsvTextCell(const std::string& text)
{
  const bool formula = !text.empty() && text[0] != '\0' && std::strchr(FormulaStarts, text[0]) != nullptr;
  const bool structure = text.find_first_of(StructureChars) != std::string::npos;
  if (!formula && !structure)
    return text;
  std::string cell = "\"";
  if (formula)
    cell += '\'';
  for (char c : text) {
    if (c == '"')
      cell += '"';
    cell += c;
  }
  cell += '"';
  return cell;
}
