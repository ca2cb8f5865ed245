/*
 * Drives Excel through late-bound COM calls and turns their exceptions into false plus a stored
 * text. Open creates the application object, OpenBook takes workbook_ from it, and SaveBookAs and
 * CloseBook act on that one workbook. Quit comes last.
 */
#include "TExcel.h"

#include "vcl/ComObj.h"
#include "win/objbase.h"

namespace {

constexpr int NormalWorkbook = -4143;  // the spreadsheet program's "xlNormal"

}  // namespace

bool TExcel::Fail(const vcl::UnicodeString& text)
{
  lastError_ = text;
  return false;
}

bool TExcel::Open(bool visible)
{
  try {
    // COM has to be initialised on the calling thread before an object can be created there.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    application_ = vcl::CreateOleObject(u"Excel.Application");
    application_.OlePropertySet(u"Visible", vcl::Variant(visible));
    running_ = true;
    return true;
  } catch (...) {
    running_ = false;
    return Fail(u"Error while opening Excel application");
  }
}

bool TExcel::OpenBook(const vcl::UnicodeString& path)
{
  if (!running_)
    return Fail(u"Error while opening Excel book " + path + u": Excel is not running.");
  try {
    vcl::Variant books = application_.OlePropertyGet(u"Workbooks");
    vcl::TAutoArgs<1> args;
    args[1] = path;
    workbook_ = books.OleFunction(u"Open", args);
    bookOpen_ = true;
    return true;
  } catch (...) {
    return Fail(u"Error while opening Excel book " + path);
  }
}

bool TExcel::SaveBookAs(const vcl::UnicodeString& path)
{
  try {
    vcl::TAutoArgs<2> args;
    args[1] = path;
    // The format is named because the book may have been opened from a text file, whose format
    // Excel would otherwise keep.
    args[2] = NormalWorkbook;
    workbook_.OleProcedure(u"SaveAs", args);
    return true;
  } catch (...) {
    return Fail(u"Error while saving Excel book");
  }
}

bool TExcel::CloseBook()
{
  try {
    workbook_.OleProcedure(u"Close");
    bookOpen_ = false;
    return true;
  } catch (...) {
    return Fail(u"Error while closing Excel book");
  }
}

bool TExcel::Quit()
{
  try {
    application_.OleProcedure(u"Quit");
    // Not reached when Quit throws, so running_ keeps its value after a failure.
    running_ = false;
    return true;
  } catch (...) {
    return Fail(u"Error while closing Excel application");
  }
}
