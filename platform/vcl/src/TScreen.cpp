/*
 * Keeps the application-wide cursor, the list of forms and the active form. Cursor lookups prefer
 * handles registered through SetCursors over the table of standard shapes. The form list holds
 * plain pointers, so a form has to be taken out with RemoveForm before it is destroyed, which also
 * clears it as the active form.
 */
#include "vcl/TScreen.h"

#include <algorithm>

#include "vcl/Format.h"
#include "win/user/Screen.h"

namespace vcl {

TScreen* Screen = nullptr;

namespace {

struct StandardCursor {
  TCursor cursor;
  const char16_t* id;  // the window system's cursor, null for none
};

// The window system has no drag or split shapes of its own; the nearest
// standard ones stand in.
const StandardCursor kStandardCursors[] = {
    {crDefault, IDC_ARROW},
    {crNone, nullptr},
    {crArrow, IDC_ARROW},
    {crCross, IDC_CROSS},
    {crIBeam, IDC_IBEAM},
    {crSizeNESW, IDC_SIZENESW},
    {crSizeNS, IDC_SIZENS},
    {crSizeNWSE, IDC_SIZENWSE},
    {crSizeWE, IDC_SIZEWE},
    {crUpArrow, IDC_UPARROW},
    {crHourGlass, IDC_WAIT},
    {crDrag, IDC_ARROW},
    {crNoDrop, IDC_NO},
    {crHSplit, IDC_SIZEWE},
    {crVSplit, IDC_SIZENS},
    {crMultiDrag, IDC_ARROW},
    {crSQLWait, IDC_WAIT},
    {crNo, IDC_NO},
    {crAppStart, IDC_APPSTARTING},
    {crHelp, IDC_HELP},
    {crHandPoint, IDC_HAND},
    {crSizeAll, IDC_SIZEALL},
};

}  // namespace

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() = default;

int TScreen::Width() const { return win::user::GetScreenSize().cx; }
int TScreen::Height() const { return win::user::GetScreenSize().cy; }

// Searches the registered handles first, then the standard table, and falls back to the arrow for
// an unknown index. A null result is deliberate for crNone: it makes the cursor invisible.
HCURSOR TScreen::Cursors(TCursor Index) const
{
  auto own = own_.find(Index);
  if (own != own_.end())
    return own->second;
  for (const StandardCursor& s : kStandardCursors)
    if (s.cursor == Index)
      return s.id ? LoadCursorW(nullptr, s.id) : nullptr;
  return LoadCursorW(nullptr, IDC_ARROW);
}

void TScreen::SetCursors(TCursor Index, HCURSOR Handle)
{
  // A null handle removes the entry, which brings the standard shape back. The replaced handle is
  // not destroyed here.
  if (Handle)
    own_[Index] = Handle;
  else
    own_.erase(Index);
}

void TScreen::SetCursor(TCursor Value)
{
  if (Value == cursor_)
    return;
  cursor_ = Value;
  if (Value != crDefault) {
    ::SetCursor(Cursors(Value));
    return;
  }
  // Back to the window under the mouse choosing its own cursor.
  POINT p{};
  GetCursorPos(&p);
  // A WM_SETCURSOR like that of a real mouse move makes the window choose at once; otherwise the
  // old shape would stay until the mouse moved.
  HWND under = WindowFromPoint(p);
  if (under)
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  else
    ::SetCursor(Cursors(crDefault));
}

TForm* TScreen::Forms(int Index) const
{
  if (Index < 0 || Index >= FormCount())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  return forms_[static_cast<size_t>(Index)];
}

void TScreen::AddForm(TForm* Form)
{
  // Null and repeated forms are ignored, so each form is listed once and a single erase removes
  // it.
  if (Form && std::find(forms_.begin(), forms_.end(), Form) == forms_.end())
    forms_.push_back(Form);
}

void TScreen::RemoveForm(TForm* Form)
{
  auto it = std::find(forms_.begin(), forms_.end(), Form);
  if (it != forms_.end())
    forms_.erase(it);
  // Done after the erase, so that an OnActiveFormChange handler no longer finds the form in the
  // list.
  if (activeForm_ == Form)
    SetActiveForm(nullptr);
}

void TScreen::SetActiveForm(TForm* Form)
{
  if (Form == activeForm_)
    return;
  // Stored before the event, so that the handler reads the new form.
  activeForm_ = Form;
  if (OnActiveFormChange)
    OnActiveFormChange(this);
}

}  // namespace vcl
