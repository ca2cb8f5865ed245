/*
 * A number edit with an embedded spin button. The text is the only store of the value: Value
 * parses it through TryValue, and SetValue writes it back through ValueText, both according to
 * valueType_. Button clicks and arrow keys go to UpClick and DownClick, which parse, step, clamp
 * and write. Typed characters are filtered one by one, but the limits are applied to typed text
 * only in DoExit.
 */
#include "vcl/TRxSpinEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vcl/FloatConvert.h"
#include "vcl/FormatSettings.h"

namespace vcl {
namespace {

constexpr int kButtonWidth = 15;

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(WCHAR c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

TRxSpinEdit::TRxSpinEdit(TComponent* AOwner) : TCustomEdit(AOwner)
{
  // The edit is both owner and parent of the button, and the handlers that capture this feed its
  // clicks into the edit.
  button_ = new TRxSpinButton(this);
  button_->SetParent(this);
  button_->SetFocusControl(this);
  button_->SetKind(bkDiagonal);
  button_->OnTopClick = [this](TObject*) { UpClick(); };
  button_->OnBottomClick = [this](TObject*) { DownClick(); };
  SetValue(0);
  PlaceButton();
}

void TRxSpinEdit::CreateWnd()
{
  TCustomEdit::CreateWnd();
  // The text margin can be set only once a window exists, so the placing done in the constructor
  // is repeated here.
  PlaceButton();
}

void TRxSpinEdit::Resize()
{
  TCustomEdit::Resize();
  PlaceButton();
}

void TRxSpinEdit::PlaceButton()
{
  TRect client = ClientRect();
  // In a very narrow edit the button shrinks to the client width. At its full 15 pixels the right
  // margin, passed in the high word, is 16.
  int w = std::min(kButtonWidth, std::max(0, client.Width()));
  button_->SetBounds(client.Right - w, client.Top, w, client.Height());
  // The text stops short of the buttons.
  if (HandleAllocated())
    SendMessageW(Handle(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, w + 1));
}

void TRxSpinEdit::SetButtonKind(TSpinButtonKind Value) { button_->SetKind(Value); }

// Parses the trimmed text and returns false when it is empty or malformed, leaving the fallback to
// the caller.
bool TRxSpinEdit::TryValue(double& out) const
{
  UnicodeString text = Text().Trim();
  if (text.IsEmpty())
    return false;
  switch (valueType_) {
  case vtFloat:
    return TryStrToFloat(text, out, FormatSettings);
  case vtInteger: {
    int v = 0;
    if (!TryStrToInt(text, v))
      return false;
    out = v;
    return true;
  }
  case vtHex: {
    std::string s = text.ToUtf8();
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 16);
    // All of the text must have been consumed: "1F" gives 31, while "1G" stops at the G and is
    // refused.
    if (!end || *end != '\0')
      return false;
    out = static_cast<double>(v);
    return true;
  }
  }
  return false;
}

double TRxSpinEdit::Value() const
{
  double v = 0;
  // Unreadable text counts as the minimum, so stepping from an empty field starts there.
  return TryValue(v) ? v : minValue_;
}

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
int TRxSpinEdit::AsInteger() const { return static_cast<int>(std::trunc(Value())); }

double TRxSpinEdit::CheckValue(double NewValue) const
{
  // Equal limits mean no limits at all. Limits given the wrong way round are put in order first,
  // as std::clamp needs them ascending.
  if (maxValue_ != minValue_)
    return std::clamp(NewValue, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
  return NewValue;
}

UnicodeString TRxSpinEdit::ValueText(double NewValue) const
{
  switch (valueType_) {
  case vtFloat:
    return FloatToStrF(NewValue, ffFixed, 15, decimal_);
  // Whole types round to nearest, halves to even.
  case vtInteger:
    return IntToStr(static_cast<int64_t>(std::nearbyint(NewValue)));
  case vtHex:
    return IntToHex(static_cast<int64_t>(std::nearbyint(NewValue)), 1);
  }
  return UnicodeString();
}

// Writes the number as given; callers that want it within the limits pass it through CheckValue
// first.
void TRxSpinEdit::SetValue(double NewValue) { SetText(ValueText(NewValue)); }

void TRxSpinEdit::SetDecimal(int Value)
{
  Value = std::clamp(Value, 0, 15);
  if (decimal_ == Value)
    return;
  double v = this->Value();
  decimal_ = Value;
  if (valueType_ == vtFloat)
    SetValue(v);
}

void TRxSpinEdit::SetValueType(TValueType Value)
{
  if (valueType_ == Value)
    return;
  // Read while the old type still applies: "10" as an integer is 10 and becomes "A" in hex,
  // whereas reading it after the switch would give 16.
  double v = this->Value();
  valueType_ = Value;
  SetValue(v);
}

void TRxSpinEdit::UpClick()
{
  if (ReadOnly()) {
    MessageBeep(0);
    return;
  }
  SetValue(CheckValue(Value() + increment_));
  SetModified(true);
  if (OnTopClick)
    OnTopClick(this);
}

void TRxSpinEdit::DownClick()
{
  if (ReadOnly()) {
    MessageBeep(0);
    return;
  }
  SetValue(CheckValue(Value() - increment_));
  SetModified(true);
  if (OnBottomClick)
    OnBottomClick(this);
}

void TRxSpinEdit::KeyDown(WORD& Key, TShiftState Shift)
{
  // Only the bare arrows step the value; with Shift or another modifier held they keep their
  // normal editing meaning.
  if (ArrowKeys && (Key == VK_UP || Key == VK_DOWN) && Shift.Empty()) {
    if (Key == VK_UP)
      UpClick();
    else
      DownClick();
    Key = 0;
    return;
  }
  TCustomEdit::KeyDown(Key, Shift);
}

bool TRxSpinEdit::IsValidChar(WCHAR Key)
{
  // Tested before EditorEnabled, so these keys pass even when typing is switched off.
  if (Key < 0x20)
    return true;  // editing keys (Backspace …)
  if (!EditorEnabled)
    return false;
  if (Key == u'+' || Key == u'-')
    return true;
  switch (valueType_) {
  case vtInteger:
    return IsDigit(Key);
  case vtHex:
    return IsHexDigit(Key);
  case vtFloat: {
    if (IsDigit(Key))
      return true;
    if (Key != FormatSettings.DecimalSeparator)
      return false;
    // One separator: typing it again only replaces a selected one.
    UnicodeString text = Text();
    int start = SelStart(), length = SelLength();
    // The text as it would be without the selection. SelStart counts from 0 and SubString from 1:
    // in "12.5" with the point selected, start is 2 and length 1, which leaves "125" and lets the
    // separator through.
    UnicodeString kept = text.SubString(1, start) + text.SubString(start + length + 1, text.Length());
    return kept.Pos(UnicodeString(FormatSettings.DecimalSeparator)) == 0;
  }
  }
  return false;
}

void TRxSpinEdit::KeyPress(WCHAR& Key)
{
  if (valueType_ == vtFloat && (Key == u'.' || Key == u','))
    Key = FormatSettings.DecimalSeparator;
  // The base class goes first, so the check below applies to whatever key it leaves; a key it set
  // to zero causes no beep.
  TCustomEdit::KeyPress(Key);
  if (Key != 0 && !IsValidChar(Key)) {
    MessageBeep(0);
    Key = 0;
  }
}

void TRxSpinEdit::DoExit()
{
  // What was typed is held within the limits when the field is left.
  double v = 0;
  bool valid = TryValue(v);
  // Valid text within the limits is left exactly as typed. With limits 0 and 100, "250" becomes
  // 100, and unreadable text becomes the minimum.
  if (!valid || CheckValue(v) != v)
    SetValue(CheckValue(valid ? v : minValue_));
  TCustomEdit::DoExit();
}

}  // namespace vcl
