// Recognises a fixed sequence of hardware keys pressed one after another
// (Home, Enter by default), so that a dialog can offer a service function
// without a visible control. The dialog feeds it every key-down.
#pragma once

#include <windows.h>

#include <vector>

class KeysCombinationCatcher {
public:
  KeysCombinationCatcher();

  // Never empty.
  void SetCombination(const std::vector<UINT>& keys);
  // True when the key belongs to the combination (it was taken in).
  bool OnKeyDown(UINT key);
  bool IsCombinationPressed() const { return pressed == combination; }
  void Reset() { pressed.clear(); }

private:
  std::vector<UINT> combination;
  std::vector<UINT> pressed;
};
