// The languages of the settings file: their symbols in page order, which
// are chosen ("Required"), and the resource libraries, fonts and font
// mappings the chosen ones need.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "SettingsFile.h"

class LanguageSettings {
public:
  explicit LanguageSettings(const std::string& path);

  bool Chosen(const std::string& symbol);
  void SetChosen(const std::string& symbol, bool chosen);
  bool Save() const { return file_.Write(); }

  const std::vector<std::string>& Languages() const { return languages_; }
  // Rebuilt on each call.
  const std::vector<std::pair<std::string, std::string>>& RequiredLibraries();
  const std::vector<std::string>& RequiredFonts();
  // Adds the language's mapping to those of the earlier calls.
  const std::vector<std::pair<std::string, std::string>>& AddFontMapping(const std::string& symbol);

  SettingsFile& File() { return file_; }

private:
  // The values of the section a key of the language's section names, keys
  // 0 … n - 1; values already taken for this language are skipped.
  std::vector<std::string> ListValues(const std::string& symbol, const std::string& key);

  SettingsFile file_;
  std::vector<std::string> languages_;
  std::vector<std::pair<std::string, std::string>> libraries_;
  std::vector<std::string> fonts_;
  std::vector<std::pair<std::string, std::string>> mappings_;
};

bool EqualNoCase(const std::string& a, const std::string& b);
