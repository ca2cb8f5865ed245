// A small double of the desktop program's numbered string table and of its
// caption helper, holding the built-in English texts the cloud screens use.
// The desktop program frame replaces it with the whole table.
#pragma once

#include <map>
#include <string>

namespace vcl {
class TControl;
}

class TStringResource {
public:
  TStringResource();
  virtual ~TStringResource() = default;

  virtual void SetString(int id, const std::string& text);
  // The text in the ANSI code page; empty (with a log record) for an id the
  // table lacks.
  virtual std::string GetString(int id);
  virtual std::string GetCharset() { return charset_; }
  virtual std::string GetFontName() { return fontName_; }

private:
  std::map<int, std::string> strings_;
  std::string charset_ = "1251";
  std::string fontName_ = "MS Sans Serif";
};

// The program's one table; null until the program makes it.
extern TStringResource* StringResource;

// The control's caption (the form's, for a form) from the table, with the
// table's character set and font name.
void SetControlCaptionFromResource(vcl::TControl* control, TStringResource* table, int id);
