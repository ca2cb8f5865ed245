// Keyboard short cuts of menu items and actions: a virtual-key code in the
// low byte with the modifier bits scShift, scCtrl and scAlt, and their texts
// ("Ctrl+S", "Shift+F5", "Ctrl+Shift+Del").
#pragma once

#include "vcl/ControlTypes.h"
#include "vcl/UnicodeString.h"
#include "win/types.h"

namespace vcl {

using TShortCut = WORD;

constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// Key and the Shift, Ctrl and Alt of Shift; 0 for a key beyond a byte.
TShortCut ShortCut(WORD Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift);

// "Ctrl+Alt+P" -> its short cut: modifiers in any order and case, then one
// key name; 0 for a text that names no key.
TShortCut TextToShortCut(const UnicodeString& Text);
// The standard text: modifiers as Shift+, Ctrl+, Alt+ then the key's name;
// empty for 0 or a key without a name.
UnicodeString ShortCutToText(TShortCut ShortCut);

}  // namespace vcl
