// Ini files in memory (narrow text, code page 1251): sections of lines in
// file order, comments kept, typed getters that create what they look up.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "utility/IniModel.h"
#include "utility/TString.h"

class TIniKey : public devutil::IniKeyT<char> {
public:
  using IniKeyT::IniKeyT;
};

using TArrayIniKeys = std::vector<std::unique_ptr<TIniKey>>;

class TIniSection : public devutil::IniSectionT<char, TIniKey> {
public:
  using IniSectionT::IniSectionT;
};

using TArrayIniSections = std::vector<std::unique_ptr<TIniSection>>;

class TIni : public devutil::IniSectionsT<char, TIniSection> {
public:
  TIni() = default;
  explicit TIni(const char* fileName) : fileName_(fileName) {}

  const TString& GetFileName() const { return fileName_; }
  void SetFileName(const char* fileName) { fileName_ = fileName; }
  // When set, Save and SaveToText also write sections without keys.
  bool GetWriteEmptySections() const { return writeEmptySections_; }
  void SetWriteEmptySections(bool on) { writeEmptySections_ = on; }

  // 0, or 1 when the file cannot be opened (the sections then stay).
  int Load();
  // 0, or 1 when the file cannot be created or written (the old file then
  // stays whole: the text replaces it only once written).
  int Save() const;
  // Replaces all sections by those of the text (lines split at LF).
  void LoadFromText(const TString& text);
  // Appends the text form, lines ending in CR LF.
  void SaveToText(TString& text) const;

private:
  TString fileName_;
  bool writeEmptySections_ = false;
};
