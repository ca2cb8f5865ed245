/*
 * Holds interface texts by number in one list, filled from an ini file, a UTF-16 resource or a
 * built-in array. Every source ends in SetString, which replaces a text whose id is already there,
 * so the order of loading decides: built-in tables go first and a language file overrides them.
 * Ids the later source lacks keep their earlier text.
 */
#include "TStringResource.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "LumivexGlobals.h"
#include "utility/TIni.h"
#include "utility/TwIni.h"
#include "vcl/AnsiString.h"

using vcl::AnsiString;
using vcl::UnicodeString;

namespace {

std::string Narrow(const UnicodeString& text) { return text.ToUtf8(); }

UnicodeString Wide(const char* text) { return AnsiString(text != nullptr ? text : "").ToUnicode(); }
UnicodeString Wide(const char16_t* text) { return UnicodeString(text != nullptr ? text : u""); }

// A key name counts as an id by its leading digits, as "%d" reads it.
bool ReadId(const std::u16string& name, int& id)
{
  // A character outside ASCII becomes a question mark, which ends the number: 12 followed by one
  // still reads as 12, one in front fails.
  std::string ascii;
  for (char16_t c : name)
    ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return std::sscanf(ascii.c_str(), "%d", &id) == 1;
}

}  // namespace

void TStringResource::Clear() { items_.clear(); }

int TStringResource::LoadFromFile()
{
  TIni ini(AnsiString(fileName_).c_str());
  if (ini.Load() != 0) {
    LogError('R', "error reading string resources file:", Narrow(fileName_).c_str());
    return -1;
  }
  LoadFromIni(ini);
  return 0;
}

// Ch is char for TIni and char16_t for TwIni, so one body serves both.
template <class Ini>
void TStringResource::LoadSections(Ini& ini)
{
  using Ch = std::remove_cv_t<std::remove_pointer_t<decltype(ini.GetSection(0)->GetName())>>;
  static constexpr Ch empty[] = {0};
  // Without a header section the earlier version, charset, font and language stay; with one, a key
  // it lacks is set to the fallback, such as 2305 for langid.
  if (auto* header = ini.FindSection(empty)) {
    auto text = [&](const char* key, const char* fallback) {
      std::basic_string<Ch> name(key, key + std::char_traits<char>::length(key));
      std::basic_string<Ch> def(fallback, fallback + std::char_traits<char>::length(fallback));
      return Wide(header->GetString(name.c_str(), def.c_str()));
    };
    version_ = text("version", "");
    charset_ = text("charset", "1251");
    fontName_ = text("fontname", "MS Sans Serif");
    const std::basic_string<Ch> langKey = {'l', 'a', 'n', 'g', 'i', 'd'};
    langId_ = header->GetInt(langKey.c_str(), 2305);
  }
  for (int32_t s = 0; s < ini.GetSectionCount(); ++s) {
    auto* section = ini.GetSection(s);
    for (int32_t k = 0; k < section->GetKeyCount(); ++k) {
      auto* key = section->GetKey(k);
      if (key->IsComment())
        continue;
      const UnicodeString keyName = Wide(key->GetName());
      int id = 0;
      // Header keys pass through here too and drop out, as a name such as version has no leading
      // number.
      if (!ReadId(keyName.u16(), id) || id == -1)
        continue;
      SetString(id, Wide(key->GetValue()));
    }
  }
}

void TStringResource::LoadFromIni(TIni& ini)
{
  LoadSections(ini);
  LogMessage('R', "string resources loaded from file:", Narrow(fileName_).c_str());
}

int TStringResource::LoadFromResource(HMODULE module, const char16_t* name, const char16_t* type)
{
  HRSRC found = FindResourceW(module, name, type);
  HGLOBAL data = found != nullptr ? LoadResource(module, found) : nullptr;
  const void* bytes = data != nullptr ? LockResource(data) : nullptr;
  if (bytes == nullptr) {
    LogError('R', "error reading string resources file:", Narrow(fileName_).c_str());
    return -1;
  }
  const DWORD size = SizeofResource(module, found);
  // The size is in bytes, so it is halved for two-byte units; a resource need not end in a zero.
  std::u16string text(static_cast<const char16_t*>(bytes), size / 2);
  // A byte order mark left in would become part of the first line.
  if (!text.empty() && text.front() == u'\xFEFF')
    text.erase(0, 1);
  TwIni ini;
  ini.LoadFromText(TwString(text.c_str()));
  LoadSections(ini);
  LogMessage('R', "string resources loaded from file:", Narrow(fileName_).c_str());
  return 0;
}

void TStringResource::AddArray(const TStringPair* pairs, int count)
{
  for (int i = 0; i < count; ++i)
    SetString(pairs[i].Id, UnicodeString(pairs[i].Text));
  LogMessage('R', "string resources loaded from array", "");
}

void TStringResource::SetString(int id, const UnicodeString& text)
{
  // A backslash and n written in a language file stand for a line break.
  std::u16string value = text.u16();
  // Two characters are replaced by two, a space and the line feed, so the length holds and the
  // search can go on at + 2.
  for (size_t at = value.find(u"\\n"); at != std::u16string::npos; at = value.find(u"\\n", at + 2)) {
    value[at] = u' ';
    value[at + 1] = u'\n';
  }
  // Keeps one item per id, which lets GetString stop at its first match.
  for (Item& item : items_) {
    if (item.Id == id) {
      item.Text = UnicodeString(value);
      return;
    }
  }
  items_.push_back(Item{id, UnicodeString(value)});
}

UnicodeString TStringResource::GetString(int id)
{
  for (const Item& item : items_)
    if (item.Id == id)
      return item.Text;
  char number[16];
  std::snprintf(number, sizeof number, "%d", id);
  LogError('R', "string resource not found, ID=", number);
  return UnicodeString();
}
