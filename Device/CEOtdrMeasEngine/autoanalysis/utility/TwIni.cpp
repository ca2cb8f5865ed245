#include "utility/TwIni.h"

#include <string>

#include "utility/HostFile.h"

int TwIni::Load(const char16_t* path)
{
  devutil::FilePtr file = devutil::OpenFile(path != nullptr ? path : fileName_.c_str(), "rb");
  if (!file)
    return 1;
  TwIniSection* current = BeginLoad();
  std::u16string line;
  bool first = true;
  for (;;) {
    const int low = std::fgetc(file.get());
    if (low == EOF)
      break;
    const int high = std::fgetc(file.get());
    if (high == EOF)
      break;  // a dangling last byte is no unit
    const auto unit = static_cast<char16_t>(low | (high << 8));
    // A byte-order mark in front would otherwise hide the first header.
    if (first && unit == 0xFEFF) {
      first = false;
      continue;
    }
    first = false;
    if (unit != u'\n') {
      line.push_back(unit);
      continue;
    }
    // Files written on the desktop end their lines in CR LF: the CR goes too.
    if (!line.empty() && line.back() == u'\r')
      line.pop_back();
    LoadLine(line, current);
    line.clear();
  }
  LoadLine(line, current);
  return 0;
}

int TwIni::Save(const char16_t* path) const
{
  const std::u16string text = Text(u"\n", false);
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return devutil::WriteFileReplacing(path != nullptr ? path : fileName_.c_str(), bytes.data(), bytes.size()) ? 0 : 1;
}

void TwIni::LoadFromText(const TwString& text)
{
  LoadText(std::u16string_view(text.c_str(), static_cast<size_t>(text.Length())));
}

void TwIni::SaveToText(TwString& text) const { text += Text(u"\r\n", false).c_str(); }
