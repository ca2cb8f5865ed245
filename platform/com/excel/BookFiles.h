// Workbooks on disk: a book read from a tab-separated text file (what the
// spreadsheet export hands over), a book written as an open XML workbook.
#pragma once

#include <string>

#include "SpreadsheetObjects.h"

namespace spreadsheet {

// Lines are rows, tabs separate cells; a cell that reads whole as a number
// (C notation: "-12.5", "1e3") is a number, an empty one is empty, anything
// else is text. Text is UTF-8 after a byte order mark, else the ANSI code
// page. The sheet is named after the file (without extension, at most 31
// characters). False with a message for a missing file or one that holds
// NUL bytes (no text).
bool OpenTextBook(const std::u16string& windowsPath, Book& book, std::u16string& error);

// Writes the book as an open XML workbook (.xlsx content whatever the name)
// over the file; false with a message when it cannot be written.
bool SaveWorkbook(const Book& book, const std::u16string& windowsPath, std::u16string& error);

}  // namespace spreadsheet
