// The numbered user-interface strings of the desktop program: built-in
// English texts, replaced by id from a language file or resource.
#pragma once

#include <vector>

#include "vcl/UnicodeString.h"
#include "win/types.h"

class TIni;
class TwIni;

struct TStringPair {
  int Id;
  const char* Text;  // UTF-8
};

class TStringResource {
public:
  TStringResource() = default;
  TStringResource(const TStringResource&) = delete;
  TStringResource& operator=(const TStringResource&) = delete;
  virtual ~TStringResource() = default;

  virtual void Clear();
  // The ini file named by FileName(); -1 when it cannot be read.
  virtual int LoadFromFile();
  virtual void LoadFromIni(TIni& ini);
  // A resource of the module read as UTF-16 ini text; -1 when missing.
  virtual int LoadFromResource(HMODULE module, const char16_t* name, const char16_t* type);
  virtual void AddArray(const TStringPair* pairs, int count);
  virtual void SetString(int id, const vcl::UnicodeString& text);
  virtual vcl::UnicodeString GetString(int id);
  virtual vcl::UnicodeString GetVersion() const { return version_; }
  virtual vcl::UnicodeString GetCharset() const { return charset_; }
  virtual vcl::UnicodeString GetFontName() const { return fontName_; }
  virtual int GetLangId() const { return langId_; }

  const vcl::UnicodeString& FileName() const { return fileName_; }
  void SetFileName(const vcl::UnicodeString& name) { fileName_ = name; }
  void SetCharset(const vcl::UnicodeString& charset) { charset_ = charset; }
  void SetFontName(const vcl::UnicodeString& name) { fontName_ = name; }
  int Count() const { return static_cast<int>(items_.size()); }

private:
  struct Item {
    int Id;
    vcl::UnicodeString Text;
  };
  template <class Ini>
  void LoadSections(Ini& ini);

  std::vector<Item> items_;
  vcl::UnicodeString version_;
  vcl::UnicodeString charset_;
  vcl::UnicodeString fontName_;
  int langId_ = 2305;
  vcl::UnicodeString fileName_;
};

// The built-in English tables, applied in this order.
struct TBuiltinStrings {
  const TStringPair* Pairs;
  int Count;
};
extern const TBuiltinStrings BuiltinStringTables[3];
