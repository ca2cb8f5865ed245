// The spreadsheet program driven by late-bound automation calls: started,
// a book opened, saved under another name as a workbook, closed, quit.
// Every call answers with a bool and keeps the text of its last failure.
#pragma once

#include "vcl/UnicodeString.h"
#include "vcl/Variant.h"

class TExcel {
public:
  TExcel() = default;
  TExcel(const TExcel&) = delete;
  TExcel& operator=(const TExcel&) = delete;

  bool Open(bool visible);
  bool IsRunning() const { return running_; }
  bool OpenBook(const vcl::UnicodeString& path);
  bool SaveBookAs(const vcl::UnicodeString& path);
  bool CloseBook();
  bool Quit();
  const vcl::UnicodeString& LastError() const { return lastError_; }

private:
  bool Fail(const vcl::UnicodeString& text);

  vcl::Variant application_;
  vcl::Variant workbook_;
  bool running_ = false;
  bool bookOpen_ = false;
  vcl::UnicodeString lastError_;
};
