// Ini files: "[Section]" lines and "Name=Value" lines below them; section
// and value names compare without regard to case, blanks around names and
// values are dropped, ';' starts a comment line.
//
// TIniFile reads the file at every call and writes it at every change, as
// the system's profile functions do (a file name without a folder is in
// the Windows folder; a value in matching quotes loses them). TMemIniFile
// reads the file once and writes it only at UpdateFile. Both keep the
// encoding they found (a UTF-8 or UTF-16 byte order mark, else ANSI).
#pragma once

#include <memory>

#include "vcl/DateTime.h"
#include "vcl/Exception.h"
#include "vcl/TEncoding.h"
#include "vcl/TObject.h"
#include "vcl/TStringList.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class IniDocument;

class TCustomIniFile : public TObject {
public:
  explicit TCustomIniFile(const UnicodeString& fileName) : fileName_(fileName) {}
  const UnicodeString& FileName() const { return fileName_; }

  virtual UnicodeString ReadString(const UnicodeString& section, const UnicodeString& ident,
                                   const UnicodeString& defaultValue) = 0;
  virtual void WriteString(const UnicodeString& section, const UnicodeString& ident, const UnicodeString& value) = 0;
  virtual void ReadSection(const UnicodeString& section, TStrings* strings) = 0;
  virtual void ReadSections(TStrings* strings) = 0;
  virtual void ReadSectionValues(const UnicodeString& section, TStrings* strings) = 0;
  virtual void EraseSection(const UnicodeString& section) = 0;
  virtual void DeleteKey(const UnicodeString& section, const UnicodeString& ident) = 0;
  virtual void UpdateFile() = 0;

  // Decimal or hexadecimal ("0x", "$"); anything else gives the default.
  int ReadInteger(const UnicodeString& section, const UnicodeString& ident, int defaultValue);
  void WriteInteger(const UnicodeString& section, const UnicodeString& ident, int value);
  // "0" is false, any other number true; other text gives the default.
  bool ReadBool(const UnicodeString& section, const UnicodeString& ident, bool defaultValue);
  void WriteBool(const UnicodeString& section, const UnicodeString& ident, bool value);
  // With the process's FormatSettings.
  double ReadFloat(const UnicodeString& section, const UnicodeString& ident, double defaultValue);
  void WriteFloat(const UnicodeString& section, const UnicodeString& ident, double value);
  TDateTime ReadDateTime(const UnicodeString& section, const UnicodeString& ident, TDateTime defaultValue);
  void WriteDateTime(const UnicodeString& section, const UnicodeString& ident, TDateTime value);
  bool SectionExists(const UnicodeString& section);
  bool ValueExists(const UnicodeString& section, const UnicodeString& ident);

protected:
  void SetFileName(const UnicodeString& fileName) { fileName_ = fileName; }

private:
  UnicodeString fileName_;
};

class TMemIniFile : public TCustomIniFile {
public:
  explicit TMemIniFile(const UnicodeString& fileName, TEncoding* encoding = nullptr);
  ~TMemIniFile() override;

  UnicodeString ReadString(const UnicodeString& section, const UnicodeString& ident,
                           const UnicodeString& defaultValue) override;
  void WriteString(const UnicodeString& section, const UnicodeString& ident, const UnicodeString& value) override;
  void ReadSection(const UnicodeString& section, TStrings* strings) override;
  void ReadSections(TStrings* strings) override;
  void ReadSectionValues(const UnicodeString& section, TStrings* strings) override;
  void EraseSection(const UnicodeString& section) override;
  void DeleteKey(const UnicodeString& section, const UnicodeString& ident) override;
  // Writes the file; a failure throws EFCreateError.
  void UpdateFile() override;
  void Clear();
  void GetStrings(TStrings* list);
  void SetStrings(TStrings* list);
  void Rename(const UnicodeString& fileName, bool reload);

private:
  std::unique_ptr<IniDocument> doc_;
  TEncoding* encoding_;
};

class TIniFile : public TCustomIniFile {
public:
  explicit TIniFile(const UnicodeString& fileName);
  ~TIniFile() override;

  UnicodeString ReadString(const UnicodeString& section, const UnicodeString& ident,
                           const UnicodeString& defaultValue) override;
  // A file that cannot be written throws EIniFileException.
  void WriteString(const UnicodeString& section, const UnicodeString& ident, const UnicodeString& value) override;
  void ReadSection(const UnicodeString& section, TStrings* strings) override;
  void ReadSections(TStrings* strings) override;
  void ReadSectionValues(const UnicodeString& section, TStrings* strings) override;
  void EraseSection(const UnicodeString& section) override;
  void DeleteKey(const UnicodeString& section, const UnicodeString& ident) override;
  void UpdateFile() override {}  // every change is already on disk

private:
  UnicodeString path_;
};

class EIniFileException : public Exception {
public:
  explicit EIniFileException(const UnicodeString& message) : Exception(message) {}
};

}  // namespace vcl
