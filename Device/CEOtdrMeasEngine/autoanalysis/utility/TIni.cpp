#include "utility/TIni.h"

#include <cstdlib>
#include <string>

#include "utility/HostFile.h"

int TIni::Load()
{
  devutil::FilePtr file = devutil::OpenFile(fileName_.c_str(), "rb");
  if (!file)
    return 1;
  TIniSection* current = BeginLoad();
  // Lines of any length are read whole: a long value is never split into
  // lines of its own.
  std::string line;
  for (int c; (c = std::fgetc(file.get())) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    LoadLine(line, current);
    line.clear();
  }
  LoadLine(line, current);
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
