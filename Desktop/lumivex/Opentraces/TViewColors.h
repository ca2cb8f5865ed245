// The twelve display colours of the trace views, kept in
// etc_gui/ref_user.ini [colors].
#pragma once

#include <array>

#include "vcl/TColor.h"
#include "vcl/UnicodeString.h"

class TViewColors {
public:
  static constexpr int Count = 12;
  static constexpr int Background = 10;
  static const std::array<vcl::TColor, Count> Defaults;

  TViewColors();
  explicit TViewColors(const vcl::UnicodeString& programFolder);

  void SetDefaults() { Colors = Defaults; }
  void ResetColor(int index);
  void Assign(const TViewColors& source) { Colors = source.Colors; }
  void Load();
  // 0 stored; 2 the file is unreadable and left alone; 4 write permission
  // refused; 1 other failures.
  int Save();

  std::array<vcl::TColor, Count> Colors;

private:
  vcl::UnicodeString fileName_;
};

// The stored form of one colour: "R, G, B"; "default" for the background.
vcl::TColor ParseViewColor(int index, const char* text);
void FormatViewColor(int index, vcl::TColor color, char* text, int size);
