/*
 * Reads and writes ini settings through two classes over IniDocument. The typed reads and writes
 * of TCustomIniFile come down to ReadString and WriteString, and its existence tests to
 * ReadSection and ReadSections, which the derived classes supply. TMemIniFile loads one document
 * when it is constructed, works on that copy, and touches the file again only in UpdateFile or a
 * reloading Rename. TIniFile keeps no document: each read or change loads path_ afresh, and a
 * change is saved before the call returns.
 */
#include "vcl/IniFiles.h"

#include "IniDocument.h"
#include "standin/path.h"
#include "vcl/Exception.h"
#include "vcl/FileUtils.h"
#include "vcl/FloatConvert.h"
#include "vcl/Format.h"

namespace vcl {

// ---- TCustomIniFile ----

int TCustomIniFile::ReadInteger(const UnicodeString& section, const UnicodeString& ident, int defaultValue)
{
  UnicodeString s = ReadString(section, ident, u"");
  // StrToIntDef gets hexadecimal in the $ form: "0x1F" becomes "$1F" and reads as 31. Strings
  // count from 1, so SubString(3, ...) starts after the x. A bare "0x" is too short and passes
  // unchanged.
  if (s.Length() > 2 && s[1] == u'0' && (s[2] == u'x' || s[2] == u'X'))
    s = u"$" + s.SubString(3, s.Length());
  return StrToIntDef(s, defaultValue);
}

void TCustomIniFile::WriteInteger(const UnicodeString& section, const UnicodeString& ident, int value)
{
  WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const UnicodeString& section, const UnicodeString& ident, bool defaultValue)
{
  // Any nonzero number is true; text that is no number, such as "yes", gives the default.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const UnicodeString& section, const UnicodeString& ident, bool value)
{
  WriteString(section, ident, value ? u"1" : u"0");
}

double TCustomIniFile::ReadFloat(const UnicodeString& section, const UnicodeString& ident, double defaultValue)
{
  UnicodeString s = ReadString(section, ident, u"");
  // A missing key and a key with an empty value both give the default.
  return s.IsEmpty() ? defaultValue : StrToFloatDef(s, defaultValue);
}

void TCustomIniFile::WriteFloat(const UnicodeString& section, const UnicodeString& ident, double value)
{
  WriteString(section, ident, FloatToStr(value));
}

TDateTime TCustomIniFile::ReadDateTime(const UnicodeString& section, const UnicodeString& ident, TDateTime defaultValue)
{
  return TDateTime(ReadFloat(section, ident, defaultValue.Val));
}

void TCustomIniFile::WriteDateTime(const UnicodeString& section, const UnicodeString& ident, TDateTime value)
{
  WriteFloat(section, ident, value.Val);
}

bool TCustomIniFile::SectionExists(const UnicodeString& section)
{
  TStringList keys;
  ReadSection(section, &keys);
  if (keys.Count() > 0)
    return true;
  // A section that holds only comments or blank lines yields no keys, so its name is looked for
  // among the section names.
  TStringList sections;
  ReadSections(&sections);
  return sections.IndexOf(section) >= 0;
}

bool TCustomIniFile::ValueExists(const UnicodeString& section, const UnicodeString& ident)
{
  TStringList keys;
  ReadSection(section, &keys);
  return keys.IndexOf(ident) >= 0;
}

namespace {

// Fills out with the keys of a section, or its name=value lines, in file order. Clearing first
// means an unknown section gives an empty list. Comment and blank lines have an empty name and are
// passed over.
void Keys(const IniDocument& doc, const UnicodeString& section, TStrings* out, bool withValues)
{
  out->BeginUpdate();
  out->Clear();
  if (const IniDocument::Section* s = doc.FindSection(section))
    for (const IniDocument::Entry& e : s->entries)
      if (!e.name.IsEmpty())
        out->Add(withValues ? e.name + u"=" + e.value : e.name);
  out->EndUpdate();
}

void SectionNames(const IniDocument& doc, TStrings* out)
{
  out->BeginUpdate();
  out->Clear();
  // The nameless section, with the lines before the first header, is not listed.
  for (const IniDocument::Section& s : doc.Sections())
    if (!s.name.IsEmpty())
      out->Add(s.name);
  out->EndUpdate();
}

}  // namespace

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(const UnicodeString& fileName, TEncoding* encoding)
    : TCustomIniFile(fileName), doc_(std::make_unique<IniDocument>()), encoding_(encoding)
{
  doc_->Load(fileName, encoding);
}

// Defaulted here, where IniDocument is a complete type, which unique_ptr needs to delete it.
// Nothing is saved: changes not written by UpdateFile are dropped.
TMemIniFile::~TMemIniFile() = default;

UnicodeString TMemIniFile::ReadString(const UnicodeString& section, const UnicodeString& ident,
                                      const UnicodeString& defaultValue)
{
  const IniDocument::Entry* e = doc_->FindEntry(section, ident);
  return e ? e->value : defaultValue;
}

void TMemIniFile::WriteString(const UnicodeString& section, const UnicodeString& ident, const UnicodeString& value)
{
  doc_->Set(section, ident, value);
}

void TMemIniFile::ReadSection(const UnicodeString& section, TStrings* strings) { Keys(*doc_, section, strings, false); }
void TMemIniFile::ReadSections(TStrings* strings) { SectionNames(*doc_, strings); }
void TMemIniFile::ReadSectionValues(const UnicodeString& section, TStrings* strings)
{
  Keys(*doc_, section, strings, true);
}
void TMemIniFile::EraseSection(const UnicodeString& section) { doc_->EraseSection(section); }
void TMemIniFile::DeleteKey(const UnicodeString& section, const UnicodeString& ident)
{
  doc_->DeleteKey(section, ident);
}

void TMemIniFile::UpdateFile()
{
  if (!doc_->Save(FileName()))
    throw EFCreateError(Format(u"Cannot create file \"%s\"", FileName()));
}

void TMemIniFile::Clear() { doc_->Clear(); }

void TMemIniFile::GetStrings(TStrings* list) { list->SetText(doc_->Serialize()); }

void TMemIniFile::SetStrings(TStrings* list) { doc_->Parse(list->Text()); }

void TMemIniFile::Rename(const UnicodeString& fileName, bool reload)
{
  // Without reload the document in memory stays, and the next UpdateFile writes it under the new
  // name.
  SetFileName(fileName);
  if (reload)
    doc_->Load(fileName, encoding_);
}

// ---- TIniFile ----

namespace {

// Where the system's profile functions put a bare file name.
UnicodeString ProfilePath(const UnicodeString& fileName)
{
  // Any path part, even a relative one, keeps the name as it is. A bare "app.ini" becomes
  // "C:\Windows\app.ini" on a desktop machine and "\Windows\app.ini" on others.
  if (!ExtractFilePath(fileName).IsEmpty())
    return fileName;
  UnicodeString windows = win::CurrentMachineKind() == win::MachineKind::Desktop ? u"C:\\Windows\\" : u"\\Windows\\";
  return windows + fileName;
}

// A value in matching quotes loses them, as the profile functions give it.
UnicodeString Unquote(const UnicodeString& v)
{
  // The length test keeps a lone quote whole, as it would match itself. For a quoted abc the
  // length is 5, and SubString(2, 3) takes the three characters between the quotes.
  if (v.Length() >= 2 && (v[1] == u'"' || v[1] == u'\'') && v[v.Length()] == v[1])
    return v.SubString(2, v.Length() - 2);
  return v;
}

}  // namespace

TIniFile::TIniFile(const UnicodeString& fileName) : TCustomIniFile(fileName), path_(ProfilePath(fileName)) {}
TIniFile::~TIniFile() = default;

UnicodeString TIniFile::ReadString(const UnicodeString& section, const UnicodeString& ident,
                                   const UnicodeString& defaultValue)
{
  IniDocument doc;
  doc.Load(path_, nullptr);
  const IniDocument::Entry* e = doc.FindEntry(section, ident);
  return e ? Unquote(e->value) : defaultValue;
}

void TIniFile::WriteString(const UnicodeString& section, const UnicodeString& ident, const UnicodeString& value)
{
  IniDocument doc;
  // The result is not checked, so a missing file starts as an empty document and Save creates it.
  doc.Load(path_, nullptr);
  doc.Set(section, ident, value);
  if (!doc.Save(path_))
    throw EIniFileException(Format(u"Unable to write to %s", FileName()));
}

void TIniFile::ReadSection(const UnicodeString& section, TStrings* strings)
{
  IniDocument doc;
  doc.Load(path_, nullptr);
  Keys(doc, section, strings, false);
}

void TIniFile::ReadSections(TStrings* strings)
{
  IniDocument doc;
  doc.Load(path_, nullptr);
  SectionNames(doc, strings);
}

void TIniFile::ReadSectionValues(const UnicodeString& section, TStrings* strings)
{
  IniDocument doc;
  doc.Load(path_, nullptr);
  strings->BeginUpdate();
  strings->Clear();
  // Keys is not used here because it would add the values with their quotes.
  if (const IniDocument::Section* s = doc.FindSection(section))
    for (const IniDocument::Entry& e : s->entries)
      if (!e.name.IsEmpty())
        strings->Add(e.name + u"=" + Unquote(e.value));
  strings->EndUpdate();
}

void TIniFile::EraseSection(const UnicodeString& section)
{
  IniDocument doc;
  // When Load reports failure, nothing is erased and no file is written.
  if (!doc.Load(path_, nullptr))
    return;
  doc.EraseSection(section);
  if (!doc.Save(path_))
    throw EIniFileException(Format(u"Unable to write to %s", FileName()));
}

void TIniFile::DeleteKey(const UnicodeString& section, const UnicodeString& ident)
{
  IniDocument doc;
  if (!doc.Load(path_, nullptr))
    return;
  doc.DeleteKey(section, ident);
  if (!doc.Save(path_))
    throw EIniFileException(Format(u"Unable to write to %s", FileName()));
}

}  // namespace vcl
