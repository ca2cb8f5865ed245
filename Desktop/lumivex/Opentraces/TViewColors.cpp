/*
 * Turns the colours of the trace views into ini text and back, starting from a built-in table. A
 * new object holds the defaults until Load lays the stored values over them; Save writes the whole
 * table back. Both use the same key names and the same pair of conversion functions, so a change
 * to the text form must be made in both directions.
 */
#include "TViewColors.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/UserIniFile.h"
#include "utility/TIni.h"
#include "vcl/AnsiString.h"

using vcl::TColor;

// Red is the low byte and blue the high one: 0x0000FF is red, 0xFF0000 blue.
const std::array<TColor, TViewColors::Count> TViewColors::Defaults{0x0000FF, 0xFF0000, 0x808000, 0x404080,
                                                                   0x004080, 0x008000, 0x00C0C0, 0x0000FF,
                                                                   0x008080, 0x800080, 0xB0E0E0, 0x004080};

namespace {

constexpr TColor DefaultBackground = 0xB0E0E0;

// Two digits with a leading zero: index 3 gives "color_03".
std::string Key(int index)
{
  char key[16];
  std::snprintf(key, sizeof key, "%s%02d", "color_", index);
  return key;
}

bool ContainsDefault(const char* text)
{
  std::string lower(text);
  for (char& c : lower)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("default") != std::string::npos;
}

}  // namespace

// A number that is missing or can't be read leaves its part at 0, and each is cut to its low byte:
// "224, 224, 176" gives 0xB0E0E0, while 256 becomes 0.
TColor ParseViewColor(int index, const char* text)
{
  if (index == TViewColors::Background && ContainsDefault(text))
    return DefaultBackground;
  int r = 0;
  int g = 0;
  int b = 0;
  std::sscanf(text, "%d, %d, %d", &r, &g, &b);
  return static_cast<TColor>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
}

void FormatViewColor(int index, TColor color, char* text, int size)
{
  if (index == TViewColors::Background && color == DefaultBackground) {
    std::snprintf(text, static_cast<size_t>(size), "default");
    return;
  }
  std::snprintf(text, static_cast<size_t>(size), "%d, %d, %d", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TViewColors::TViewColors() : TViewColors(ProgramFolderPath()) {}

TViewColors::TViewColors(const vcl::UnicodeString& programFolder)
    : Colors(Defaults), fileName_(programFolder + u"etc_gui\\ref_user.ini")
{}

void TViewColors::ResetColor(int index)
{
  if (index >= 0 && index < Count)
    Colors[static_cast<size_t>(index)] = Defaults[static_cast<size_t>(index)];
}

void TViewColors::Load()
{
  TIni ini;
  if (LoadUserIni(ini, fileName_) != TUserIniState::Loaded)
    return;
  TIniSection* section = ini.FindSection("colors");
  if (section == nullptr)
    return;
  for (int i = 0; i < Count; ++i) {
    const TIniKey* key = section->FindKey(Key(i).c_str());
    // A missing or empty key keeps the colour already held.
    if (key != nullptr && key->GetValue() != nullptr && *key->GetValue() != '\0')
      Colors[static_cast<size_t>(i)] = ParseViewColor(i, key->GetValue());
  }
}

int TViewColors::Save()
{
  TIni ini;
  // Loaded before writing because other settings share this file and would be lost if only the
  // colours were written.
  if (LoadUserIni(ini, fileName_) == TUserIniState::Unreadable) {
    LogError('D', "colours not stored, file unreadable:", vcl::AnsiString(fileName_).c_str());
    return 2;
  }
  TIniSection* section = ini.AddSection("colors");
  for (int i = 0; i < Count; ++i) {
    char text[32];
    FormatViewColor(i, Colors[static_cast<size_t>(i)], text, sizeof text);
    section->SetString(Key(i).c_str(), text);
  }
  return SaveUserIni(ini, fileName_);
}
