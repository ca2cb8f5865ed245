/*
 * Answers which languages are chosen and what they need, working on the settings file held in
 * memory. The constructor reads the numbered list of symbols; each symbol also names a section
 * whose keys point to further numbered sections of libraries and fonts. The required lists are
 * built from the current choices, so page ticks must be stored before they are asked for.
 */
#include "LanguageSettings.h"

#include <cstdio>

#include "win/codepage.h"

namespace {

std::string Decimal(size_t i) { return std::to_string(i); }

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b)
{
  return win::EqualNoCase(win::MultiByteToWide(CP_ACP, a), win::MultiByteToWide(CP_ACP, b));
}

LanguageSettings::LanguageSettings(const std::string& path) : file_(SettingsFile::Read(path))
{
  if (SettingsFile::Section* languages = file_.Find("Languages")) {
    // Counted before the loop, because Get adds a missing key. With keys 0, 1 and 3 the count is
    // 3: key 2 is added and gives an empty symbol, and key 3 is not read.
    const size_t count = languages->entries.size();
    for (size_t i = 0; i < count; ++i)
      languages_.push_back(languages->Get(Decimal(i)).value.value_or(""));
  }
}

bool LanguageSettings::Chosen(const std::string& symbol)
{
  const auto& value = file_.Get("Required").Get(symbol).value;
  int number = 0;
  // A missing, empty or non-numeric value means not chosen, and so does any number but 1.
  return value && !value->empty() && std::sscanf(value->c_str(), "%d", &number) == 1 && number == 1;
}

void LanguageSettings::SetChosen(const std::string& symbol, bool chosen)
{
  file_.Get("Required").Get(symbol).value = std::to_string(chosen ? 1 : 0);
}

std::vector<std::string> LanguageSettings::ListValues(const std::string& symbol, const std::string& key)
{
  const std::string name = file_.Get(symbol).Get(key).value.value_or("");
  std::vector<std::string> values;
  // No name names no section (not the unnamed first one).
  SettingsFile::Section* section = name.empty() ? nullptr : file_.Find(name);
  if (!section)
    return values;
  const size_t count = section->entries.size();
  for (size_t i = 0; i < count; ++i) {
    const std::string value = section->Get(Decimal(i)).value.value_or("");
    bool seen = false;
    for (const std::string& v : values)
      seen = seen || EqualNoCase(v, value);
    if (!seen)
      values.push_back(value);
  }
  return values;
}

const std::vector<std::pair<std::string, std::string>>& LanguageSettings::RequiredLibraries()
{
  libraries_.clear();
  for (const std::string& symbol : languages_) {
    if (!Chosen(symbol))
      continue;
    for (const std::string& value : ListValues(symbol, "DLL")) {
      const size_t cut = value.find(';');
      // "a.dll;b" gives "a.dll" and "b"; without a semicolon the whole value comes first and the
      // second part is empty.
      libraries_.emplace_back(value.substr(0, cut), cut == std::string::npos ? "" : value.substr(cut + 1));
    }
  }
  return libraries_;
}

const std::vector<std::string>& LanguageSettings::RequiredFonts()
{
  fonts_.clear();
  for (const std::string& symbol : languages_) {
    if (!Chosen(symbol))
      continue;
    for (const std::string& font : ListValues(symbol, "Fonts")) {
      // ListValues drops repeats within one language; this drops fonts that several chosen
      // languages share.
      bool seen = false;
      for (const std::string& f : fonts_)
        seen = seen || EqualNoCase(f, font);
      if (!seen)
        fonts_.push_back(font);
    }
  }
  return fonts_;
}

const std::vector<std::pair<std::string, std::string>>& LanguageSettings::AddFontMapping(const std::string& symbol)
{
  // A language that is not chosen adds nothing, but the mappings gathered so far are still
  // returned.
  if (Chosen(symbol)) {
    const std::string name = file_.Get(symbol).Get("REG_FontsLink").value.value_or("");
    if (SettingsFile::Section* section = name.empty() ? nullptr : file_.Find(name))
      for (const SettingsFile::Entry& e : section->entries)
        mappings_.emplace_back(e.key, e.value.value_or(""));
  }
  return mappings_;
}
