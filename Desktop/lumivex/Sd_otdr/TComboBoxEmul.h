// Controls without a window for setting up measurements from code: a list
// that keeps its items as one text, a number edit and a check box.
#pragma once

#include <cstdint>
#include <string>

#include "TChoiceList.h"
#include "utility/TString.h"

class TComboBoxEmul : public TChoiceList {
public:
  // How SelectNearest compares.
  static constexpr int Numbers = 2;
  static constexpr int SecondsToTimes = 3;
  static constexpr int Times = 6;

  void Clear();
  void Add(const char* text);
  TString GetItem(int i) const;
  void SetItemText(int i, const char* text);
  void SetItemIndex(int i);
  // 1 found, 0 not.
  int SelectText(const char* text);
  // 1 exact, 2 nearest, 0 when no item wins (the selection stays).
  int SelectNearest(const char* text, int kind);

  void ClearItems() override { Clear(); }
  void AddItem(const std::string& text) override { Add(text.c_str()); }
  int ItemCount() const override { return Count; }
  std::string ItemText(int i) const override { return GetItem(i).c_str(); }
  void ReplaceItem(int i, const std::string& text) override { SetItemText(i, text.c_str()); }
  int SelectedIndex() const override { return ItemIndex; }
  void SelectIndex(int i) override { SetItemIndex(i); }
  std::string ShownText() const override { return Text.c_str(); }
  void ShowText(const std::string& text) override { Text = text.c_str(); }
  void EnableList(bool enabled) override { Enabled = enabled ? 1 : 0; }

  TString Items;  // every item preceded by "/"
  int Count = 0;
  int ItemIndex = -1;
  TString Text;
  int Tag = 0;
  int Enabled = 1;
};

struct TSpinEditEmul {
  double Value = 0.0;
  double Increment = 0.1;
  double MaxValue = 999.0;
  double MinValue = 0.0;
};

struct TCheckBoxEmul {
  uint8_t Checked = 0;
};
