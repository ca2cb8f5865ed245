/*
 * Wraps the Windows EDIT control so that its settings work with or without a window. Setters store
 * the value and, when a window exists, send it on; alignment and border need a new window and call
 * RecreateWnd. DestroyWnd saves the selection and the modified flag and CreateWnd sends them to
 * the next window, so they survive a recreation. While a window exists, SelStart, SelLength and
 * Modified ask it and ignore the stored fields.
 */
#include "vcl/TCustomEdit.h"

#include <algorithm>

#include "win/commctrl.h"

namespace vcl {
namespace {

// The edit's limit for "no limit".
constexpr WPARAM kNoLimit = 0x7FFFFFFE;

}  // namespace

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner)
{
  SetControlStyle(TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
}

void TCustomEdit::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"EDIT");
  // Indexed by alignment_, so the order must follow TAlignment, with right before center.
  static constexpr DWORD kAlign[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
  Params.Style |= ES_AUTOHSCROLL | kAlign[alignment_];
  if (readOnly_)
    Params.Style |= ES_READONLY;
  if (numbersOnly_)
    Params.Style |= ES_NUMBER;
  if (borderStyle_ == bsSingle)
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::CreateWnd()
{
  TWinControl::CreateWnd();
  HWND h = Handle();
  // A maximum of 0 means no limit here and is sent as kNoLimit.
  SendMessageW(h, EM_LIMITTEXT, maxLength_ > 0 ? static_cast<WPARAM>(maxLength_) : kNoLimit, 0);
  if (passwordChar_)
    SendMessageW(h, EM_SETPASSWORDCHAR, passwordChar_, 0);
  if (!textHint_.IsEmpty())
    SendMessageW(h, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(textHint_.c_str()));
  SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(selStart_), static_cast<LPARAM>(selStart_ + selLength_));
  // A new edit control starts out unmodified, so the saved flag has to be put back.
  SendMessageW(h, EM_SETMODIFY, modified_ ? TRUE : FALSE, 0);
}

void TCustomEdit::DestroyWnd()
{
  // These getters ask the live window, so they must run before the base class destroys it.
  selStart_ = SelStart();
  selLength_ = SelLength();
  modified_ = Modified();
  TWinControl::DestroyWnd();
}

void TCustomEdit::SetMaxLength(int Value)
{
  maxLength_ = Value < 0 ? 0 : Value;
  if (HandleAllocated())
    SendMessageW(Handle(), EM_LIMITTEXT, maxLength_ > 0 ? static_cast<WPARAM>(maxLength_) : kNoLimit, 0);
}

void TCustomEdit::SetReadOnly(bool Value)
{
  readOnly_ = Value;
  if (HandleAllocated())
    SendMessageW(Handle(), EM_SETREADONLY, Value ? TRUE : FALSE, 0);
}

void TCustomEdit::SetTextHint(const UnicodeString& Value)
{
  textHint_ = Value;
  if (HandleAllocated())
    SendMessageW(Handle(), EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(textHint_.c_str()));
}

void TCustomEdit::SetPasswordChar(WCHAR Value)
{
  if (passwordChar_ == Value)
    return;
  passwordChar_ = Value;
  if (HandleAllocated()) {
    SendMessageW(Handle(), EM_SETPASSWORDCHAR, Value, 0);
    Invalidate();
  }
}

void TCustomEdit::SetNumbersOnly(bool Value)
{
  if (numbersOnly_ == Value)
    return;
  numbersOnly_ = Value;
  if (HandleAllocated()) {
    DWORD style = static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE));
    // Changes this one bit and keeps the other styles. The style filters what is typed from now
    // on; text already there stays.
    style = Value ? (style | ES_NUMBER) : (style & ~static_cast<DWORD>(ES_NUMBER));
    SetWindowLongW(Handle(), GWL_STYLE, static_cast<LONG>(style));
  }
}

void TCustomEdit::SetAlignment(TAlignment Value)
{
  if (alignment_ == Value)
    return;
  alignment_ = Value;
  RecreateWnd();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value)
{
  if (borderStyle_ == Value)
    return;
  borderStyle_ = Value;
  RecreateWnd();
}

int TCustomEdit::SelStart()
{
  if (!HandleAllocated())
    return selStart_;
  DWORD start = 0, end = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

int TCustomEdit::SelLength()
{
  if (!HandleAllocated())
    return selLength_;
  DWORD start = 0, end = 0;
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TCustomEdit::SetSelStart(int Value)
{
  int length = Text().Length();
  // Past the end means the end: 9 in a text of 5 characters becomes 5. Moving the start also
  // empties the selection.
  selStart_ = std::clamp(Value, 0, length);
  selLength_ = 0;
  if (HandleAllocated())
    SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(selStart_), static_cast<LPARAM>(selStart_));
}

void TCustomEdit::SetSelLength(int Value)
{
  int start = SelStart();
  int length = Text().Length();
  selStart_ = start;
  // With 10 characters and the start at 7, asking for 5 selects 3.
  selLength_ = std::clamp(Value, 0, length - start);
  if (HandleAllocated())
    SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(start + selLength_));
}

// The edit counts characters from 0 and SubString from 1, hence the added 1.
UnicodeString TCustomEdit::SelText() { return Text().SubString(SelStart() + 1, SelLength()); }

void TCustomEdit::SetSelText(const UnicodeString& Value)
{
  if (HandleAllocated()) {
    SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Value.c_str()));
    return;
  }
  UnicodeString text = Text();
  // The text may have become shorter since the selection was stored, so both values are clamped
  // first.
  int start = std::clamp(selStart_, 0, text.Length());
  int length = std::clamp(selLength_, 0, text.Length() - start);
  // For "abcdef" with start 2 and length 3, Delete leaves "abf" and inserting "XY" gives "abXYf".
  // The start then becomes 4, just behind the new text.
  text.Delete(start + 1, length);
  text.Insert(Value, start + 1);
  SetText(text);
  selStart_ = start + Value.Length();
  selLength_ = 0;
}

void TCustomEdit::SelectAll()
{
  selStart_ = 0;
  selLength_ = Text().Length();
  if (HandleAllocated())
    SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

bool TCustomEdit::Modified()
{
  if (!HandleAllocated())
    return modified_;
  return SendMessageW(Handle(), EM_GETMODIFY, 0, 0) != 0;
}

void TCustomEdit::SetModified(bool Value)
{
  modified_ = Value;
  if (HandleAllocated())
    SendMessageW(Handle(), EM_SETMODIFY, Value ? TRUE : FALSE, 0);
}

void TCustomEdit::TextChanged()
{
  TWinControl::TextChanged();
  // With a window the change comes as its EN_CHANGE.
  if (!HandleAllocated())
    Change();
}

void TCustomEdit::DoEnter()
{
  // With the left button down the focus comes from a click, and selecting everything would
  // override the caret position it chose.
  if (AutoSelect && !ControlState().Contains(csLButtonDown))
    SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::Change()
{
  if (OnChange)
    OnChange(this);
}

void TCustomEdit::WndProc(TMessage& Message)
{
  // The control's notification arrives reflected as CN_COMMAND, with its code in the high word.
  if (Message.Msg == CN_COMMAND && HIWORD(Message.WParam) == EN_CHANGE) {
    Change();
    Message.Result = 0;
    return;
  }
  TWinControl::WndProc(Message);
}

}  // namespace vcl
