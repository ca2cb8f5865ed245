// The objects of the spreadsheet automation server, each an IDispatch with
// a table of members: Application, Workbooks, Workbook, Worksheet, Range.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win/oleauto.h"

namespace spreadsheet {

// Objects alive in the library (DllCanUnloadNow).
long LiveObjects();

struct Cell {
  enum class Kind { Empty, Number, Text } kind = Kind::Empty;
  double number = 0;
  std::u16string text;
};

struct Book {
  std::u16string path;       // Windows path it was opened from or saved to
  std::u16string sheetName;  // the one sheet of a book made from a text file
  std::vector<std::vector<Cell>> rows;
  bool open = true;
};

struct AppState {
  bool visible = false;
  bool quit = false;  // after Quit every call is RPC_E_DISCONNECTED
  std::vector<std::shared_ptr<Book>> books;
};

// A new Application object (one reference).
IDispatch* NewApplication();

}  // namespace spreadsheet
