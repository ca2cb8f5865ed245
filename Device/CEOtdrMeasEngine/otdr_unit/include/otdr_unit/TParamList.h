// A list of measurement choices held in one text: every item preceded by
// "/" (/x/y/z), with the selected item and its text.
#pragma once

#include <cstdint>
#include <string>

class TParamList {
public:
  explicit TParamList(int32_t kind = 0) : Kind(kind) {}

  void Clear();
  void Add(const std::string& item);
  std::string Item(int32_t i) const;
  std::string Text() const { return ItemsText; }
  void Select(int32_t i);
  int SelectText(const std::string& text);
  int SelectNearest(const std::string& value, int32_t kind);
  void Replace(int32_t i, const std::string& text);

  std::string ItemsText;
  int32_t Count = 0;
  int32_t Selected = -1;
  std::string SelectedText;
  int32_t Kind = 0;
};
