/*
 * Drops the button's states on destruction; -1 marks no current state.
 */
#include "devui/ToggleButton.h"

IMPLEMENT_DYNAMIC(CToggleButton, CTransparentBitmapButton)

CToggleButton::~CToggleButton() { ClearStates(); }

void CToggleButton::ClearStates()
{
  states_.reset();
  stateCount_ = 0;
  currentState_ = -1;
}
