// A transparent-bitmap button with a list of states; drawing is the
// bitmap button's own.
#pragma once

#include <memory>

#include "devui/TransparentBitmapButton.h"

class CToggleButton : public CTransparentBitmapButton {
  DECLARE_DYNAMIC(CToggleButton)
public:
  CToggleButton() = default;
  ~CToggleButton() override;
  CToggleButton(const CToggleButton&) = delete;
  CToggleButton& operator=(const CToggleButton&) = delete;

  // Releases the list: no states, no current one.
  void ClearStates();
  int GetStateCount() const { return stateCount_; }
  int GetCurrentState() const { return currentState_; }

private:
  // One picture resource per state.
  std::unique_ptr<UINT[]> states_;
  int stateCount_ = 0;
  int currentState_ = -1;
};
