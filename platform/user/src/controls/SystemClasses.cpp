// Registers the dialog class and the standard controls.
#include "win/user/SystemClasses.h"

#include "controls/ControlClasses.h"
#include "controls/ControlCommon.h"

namespace win::user {
namespace {

// RegisterAll copies each row into a WNDCLASSEXW; windowBytes becomes cbWndExtra, the extra
// storage kept with each window of the class.
struct SystemClass {
  const char16_t* name;
  WNDPROC proc;
  UINT style;
  int windowBytes;
  int background;  // COLOR_x + 1, or 0 for none
  LPCWSTR cursor;
};

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return DefDlgProcW(hwnd, msg, wParam, lParam);
}

void RegisterAll()
{
  using namespace win::user::controls;
  // kComboListClass shares ListBoxProc with ListBox, so a change to that procedure reaches both;
  // its row differs by the added CS_SAVEBITS.
  const SystemClass kClasses[] = {
      {u"#32770", DialogClassProc, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, 0, IDC_ARROW},
      {u"Button", ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, kStateBytes, 0, IDC_ARROW},
      {u"Static", StaticProc, CS_DBLCLKS, kStateBytes, 0, IDC_ARROW},
      {u"Edit", EditProc, CS_DBLCLKS, kStateBytes, 0, IDC_IBEAM},
      {u"ListBox", ListBoxProc, CS_DBLCLKS, kStateBytes, 0, IDC_ARROW},
      {kComboListClass, ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, kStateBytes, 0, IDC_ARROW},
      {u"ComboBox", ComboBoxProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, kStateBytes, 0, IDC_ARROW},
      {u"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, kStateBytes, 0, IDC_ARROW},
  };
  for (const SystemClass& c : kClasses) {
    // The braces zero what the table does not set, so instance, menu name and icons stay null.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = c.windowBytes;
    wc.hCursor = LoadCursorW(nullptr, c.cursor);
    // A class background may be COLOR_x + 1 in place of a brush handle, which is why 0 has to
    // become null. Each row has 0 here, and with a null brush DefWindowProcW's WM_ERASEBKGND fills
    // nothing and returns 0.
    wc.hbrBackground = c.background ? reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(c.background)) : nullptr;
    wc.lpszClassName = c.name;
    RegisterClassExW(&wc);
  }
}

}  // namespace

// The window half runs this once; a second run finds every name taken.
void RegisterSystemClasses() { RegisterAll(); }

}  // namespace win::user
