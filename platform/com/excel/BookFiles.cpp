/*
 * Turns tab-separated text into a Book in memory and writes a Book out through libxlsxwriter.
 * Reading checks the whole file first, then splits it into lines and fields and decides the kind
 * of each cell by trying it as a number. Writing walks the same rows and cells. Both take Windows
 * paths, convert them for the host, and report failure by returning false with a message that
 * names the Windows path.
 */
#include "BookFiles.h"

#include <xlsxwriter.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "standin/path.h"
#include "standin/text.h"
#include "win/codepage.h"

namespace spreadsheet {
namespace {

// The longest sheet name a workbook may have; libxlsxwriter refuses longer ones.
constexpr size_t kSheetNameMax = 31;

bool ReadNumber(const std::string& text, double& value)
{
  // strtod skips leading blanks, so " 5" would pass as a number without this check; here it stays
  // text.
  if (text.empty() || text.find_first_of(" \t") != std::string::npos)
    return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The text is a number only if strtod used it up: "12.5" does, while "12kg" stops after the 2
  // and stays text.
  return end == text.c_str() + text.size();
}

// For example "C:\data\run[1].txt" becomes "run[1].txt", then "run[1]", then "run_1_". A name
// whose only dot comes first, such as ".txt", is kept whole.
std::u16string SheetNameOf(const std::u16string& path)
{
  size_t slash = path.find_last_of(u"\\/");
  std::u16string name = path.substr(slash == std::u16string::npos ? 0 : slash + 1);
  size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos && dot > 0)
    name.resize(dot);
  // Characters no sheet name may hold.
  for (char16_t& c : name)
    if (c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/' || c == u'\\')
      c = u'_';
  if (name.size() > kSheetNameMax)
    name.resize(kSheetNameMax);
  return name.empty() ? u"Sheet1" : name;
}

}  // namespace

bool OpenTextBook(const std::u16string& windowsPath, Book& book, std::u16string& error)
{
  std::ifstream in(win::ToHostPath(windowsPath), std::ios::binary);
  if (!in) {
    error = u"The file " + windowsPath + u" could not be found.";
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.find('\0') != std::string::npos) {
    error = u"The file " + windowsPath + u" is not in a format this program reads.";
    return false;
  }
  bool utf8 = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (utf8)
    bytes.erase(0, 3);
  // The book is replaced after the checks above, so a failed open leaves the caller's book as it
  // was.
  book = Book{};
  book.path = windowsPath;
  book.sheetName = SheetNameOf(windowsPath);
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // A newline at the very end adds no row: "a\n" gives one row, while "a\n\nb" gives three with
    // an empty one in the middle.
    at = end == std::string::npos ? bytes.size() : end + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::vector<Cell> row;
    size_t from = 0;
    while (true) {
      size_t tab = line.find('\t', from);
      std::string field = line.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
      Cell cell;
      double number = 0;
      if (ReadNumber(field, number))
        cell = Cell{Cell::Kind::Number, number, {}};
      else if (!field.empty())
        cell = Cell{Cell::Kind::Text, 0, utf8 ? win::Utf8ToUtf16(field) : win::MultiByteToWide(CP_ACP, field)};
      // Empty fields are added as well, so in "x\t\ty" the y stays in the third column.
      row.push_back(cell);
      if (tab == std::string::npos)
        break;
      from = tab + 1;
    }
    // Trailing empty cells are dropped, but the row is still added below even with none left, so
    // later rows keep their numbers.
    while (!row.empty() && row.back().kind == Cell::Kind::Empty)
      row.pop_back();
    book.rows.push_back(std::move(row));
  }
  return true;
}

bool SaveWorkbook(const Book& book, const std::u16string& windowsPath, std::u16string& error)
{
  std::filesystem::path hostPath = win::ToHostPath(windowsPath);
  std::error_code ec;
  if (!std::filesystem::is_directory(hostPath.parent_path(), ec)) {
    error = u"The file " + windowsPath + u" could not be saved.";
    return false;
  }
  std::string host = hostPath.string();
  lxw_workbook* workbook = workbook_new(host.c_str());
  if (!workbook) {
    error = u"The file " + windowsPath + u" could not be saved.";
    return false;
  }
  std::string sheetName = win::Utf16ToUtf8(book.sheetName);
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.c_str());
  // Without a sheet the cells are skipped, yet the close below still has to run to free the
  // workbook.
  for (size_t r = 0; sheet && r < book.rows.size(); ++r) {
    for (size_t c = 0; c < book.rows[r].size(); ++c) {
      const Cell& cell = book.rows[r][c];
      auto row = static_cast<lxw_row_t>(r);
      auto column = static_cast<lxw_col_t>(c);
      if (cell.kind == Cell::Kind::Number)
        worksheet_write_number(sheet, row, column, cell.number, nullptr);
      else if (cell.kind == Cell::Kind::Text)
        worksheet_write_string(sheet, row, column, win::Utf16ToUtf8(cell.text).c_str(), nullptr);
    }
  }
  lxw_error result = workbook_close(workbook);  // frees the workbook whatever the result
  if (!sheet || result != LXW_NO_ERROR) {
    error = u"The file " + windowsPath + u" could not be saved.";
    return false;
  }
  return true;
}

}  // namespace spreadsheet
