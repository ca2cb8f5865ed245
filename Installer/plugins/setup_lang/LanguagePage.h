// The installer's languages page: the check boxes the script made, one per
// language in page order, laid out and tied to the chosen languages.
#pragma once

#include <vector>

#include "win/types.h"

class LanguageSettings;

class LanguagePage {
public:
  explicit LanguagePage(HWND page) : page_(page) {}

  void AddCheckbox(HWND box) { boxes_.push_back(box); }
  // Centred in their container, spaced by 10 pixels or less when they do
  // not fit (the spacing may then turn negative).
  void Arrange() const;
  void Refresh(LanguageSettings& settings) const;
  void Store(LanguageSettings& settings) const;
  void SetDefault(LanguageSettings& settings, const char* symbol) const;

  static constexpr int kSpacing = 10;

private:
  HWND page_;
  std::vector<HWND> boxes_;
  int spacing_ = kSpacing;
};
