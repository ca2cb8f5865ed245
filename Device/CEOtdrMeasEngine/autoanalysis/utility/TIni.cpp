#include "utility/TIni.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "utility/HostFile.h"

int TIni::Load()
{
  devutil::FilePtr file = devutil::OpenFile(fileName_.c_str(), "rb");
  if (!file)
    return 1;
  // The whole file, then its lines: lines of any length are read whole, a
  // long value is never split into lines of its own. A read that fails
  // ends the text where it stopped.
  std::string text;
  char buffer[8192];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
    text.append(buffer, n);
  LoadText(text);
  return 0;
}

int TIni::Save() const
{
  // Ini files end their lines in CR LF on every machine that shares them.
  const std::string text = Text("\r\n", writeEmptySections_);
  return devutil::WriteFileReplacing(fileName_.c_str(), text.data(), text.size()) ? 0 : 1;
}

void TIni::LoadFromText(const TString& text)
{
  LoadText(std::string_view(text.c_str(), static_cast<size_t>(text.Length())));
}

void TIni::SaveToText(TString& text) const { text += Text("\r\n", writeEmptySections_).c_str(); }
