// Ini files in memory over UTF-16 text (the desktop's language resources):
// the same model as TIni; files are UTF-16 little-endian with LF line breaks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "utility/IniModel.h"
#include "utility/TwString.h"

class TwIniKey : public devutil::IniKeyT<char16_t> {
public:
  using IniKeyT::IniKeyT;
};

using TwArrayIniKeys = std::vector<std::unique_ptr<TwIniKey>>;

class TwIniSection : public devutil::IniSectionT<char16_t, TwIniKey> {
public:
  using IniSectionT::IniSectionT;
};

using TwArrayIniSections = std::vector<std::unique_ptr<TwIniSection>>;

class TwIni : public devutil::IniSectionsT<char16_t, TwIniSection> {
public:
  TwIni() = default;
  explicit TwIni(const char16_t* fileName) : fileName_(fileName) {}

  const TwString& GetFileName() const { return fileName_; }
  void SetFileName(const char16_t* fileName) { fileName_ = fileName; }

  // A path given here replaces the held file name for this call.
  // 0, or 1 when the file cannot be opened (the sections then stay).
  int Load(const char16_t* path = nullptr);
  // 0, or 1 when the file cannot be created or written (the old file then
  // stays whole: the text replaces it only once written). Sections without
  // keys are never written.
  int Save(const char16_t* path = nullptr) const;
  void LoadFromText(const TwString& text);
  // Appends the text form, lines ending in CR LF.
  void SaveToText(TwString& text) const;

private:
  TwString fileName_;
};
