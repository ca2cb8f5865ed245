// Reads the cells of the first sheet of an open XML workbook back, for the
// tests of the spreadsheet automation: minizip for the package, RapidXml
// for its parts (shared strings, inline strings and numbers).
#pragma once

#include <minizip/unzip.h>
#include <rapidxml/rapidxml.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace xlsx {

// isNumber tells which of the other two fields counts; a cell without a value stays non-numeric
// with empty text.
struct Cell {
  bool isNumber = false;
  double number = 0;
  std::string text;  // UTF-8
};

// Cells by (row, column), 1-based; empty when the file is no workbook.
using Cells = std::map<std::pair<int, int>, Cell>;

// Replaces out with the whole unpacked part. A missing part returns false before out is touched.
inline bool ReadPart(unzFile zip, const char* name, std::string& out)
{
  if (unzLocateFile(zip, name, 0) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
    return false;
  char buffer[8192];
  int n = 0;
  out.clear();
  while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<size_t>(n));
  unzCloseCurrentFile(zip);
  // The loop stops on 0 at the end of the part and on a negative value for a read error, so only 0
  // is success.
  return n == 0;
}

// "C12" → (12, 3)
inline std::pair<int, int> CellName(const char* ref)
{
  int column = 0, row = 0;
  // Column letters are base 26 with digits 1 to 26 and no zero: "AB" gives 1, then 1 * 26 + 2 =
  // 28.
  for (; *ref >= 'A' && *ref <= 'Z'; ++ref)
    column = column * 26 + (*ref - 'A' + 1);
  for (; *ref >= '0' && *ref <= '9'; ++ref)
    row = row * 10 + (*ref - '0');
  return {row, column};
}

inline std::string TextOf(rapidxml::xml_node<>* node)
{
  std::string text;
  for (auto* t = node->first_node("t"); t; t = t->next_sibling("t"))
    text += t->value();
  // Formatted text is split into runs, each with its own "t", which are joined in document order.
  for (auto* r = node->first_node("r"); r; r = r->next_sibling("r"))
    if (auto* t = r->first_node("t"))
      text += t->value();
  return text;
}

inline Cells ReadCells(const std::string& hostPath, std::string* sheetName = nullptr)
{
  Cells cells;
  unzFile zip = unzOpen(hostPath.c_str());
  if (!zip)
    return cells;
  std::string sheet, strings, book;
  // Only the sheet is required; a workbook without shared strings, for example, is still read.
  bool ok = ReadPart(zip, "xl/worksheets/sheet1.xml", sheet);
  ReadPart(zip, "xl/sharedStrings.xml", strings);
  ReadPart(zip, "xl/workbook.xml", book);
  unzClose(zip);
  if (!ok)
    return cells;
  std::vector<std::string> shared;
  rapidxml::xml_document<> stringsDoc;
  if (!strings.empty()) {
    // RapidXml parses in place and its nodes point into the buffer, so the string must stay alive
    // and unchanged while the document is used.
    stringsDoc.parse<0>(strings.data());
    // Cells refer to these entries by position, so an empty one must be added too.
    for (auto* si = stringsDoc.first_node("sst")->first_node("si"); si; si = si->next_sibling("si"))
      shared.push_back(TextOf(si));
  }
  if (sheetName && !book.empty()) {
    rapidxml::xml_document<> bookDoc;
    bookDoc.parse<0>(book.data());
    auto* s = bookDoc.first_node("workbook")->first_node("sheets")->first_node("sheet");
    *sheetName = s ? s->first_attribute("name")->value() : "";
  }
  rapidxml::xml_document<> doc;
  doc.parse<0>(sheet.data());
  auto* data = doc.first_node("worksheet")->first_node("sheetData");
  for (auto* row = data->first_node("row"); row; row = row->next_sibling("row")) {
    for (auto* c = row->first_node("c"); c; c = c->next_sibling("c")) {
      Cell cell;
      auto* type = c->first_attribute("t");
      // A cell without a "t" attribute is numeric, so the empty type falls through to the last
      // branch.
      std::string t = type ? type->value() : "";
      auto* v = c->first_node("v");
      // Here the value is a 0-based index into the shared strings; at() throws when it is out of
      // range.
      if (t == "s" && v)
        cell.text = shared.at(static_cast<size_t>(std::stoi(v->value())));
      else if (t == "inlineStr" && c->first_node("is"))
        cell.text = TextOf(c->first_node("is"));
      else if (t == "str" && v)
        cell.text = v->value();
      else if (v) {
        cell.isNumber = true;
        cell.number = std::stod(v->value());
      }
      // Cells without a value are stored too, so an entry in the map does not mean the cell has
      // content.
      cells[CellName(c->first_attribute("r")->value())] = cell;
    }
  }
  return cells;
}

}  // namespace xlsx
