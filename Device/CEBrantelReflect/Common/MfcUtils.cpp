/*
 * Small helpers around windows: size, text, a walk over all descendants, and the name of a length
 * unit. ApplyFontToChildren is that walk with SetFontOf as its callback.
 */
#include "devui/MfcUtils.h"

#include "devui/FatalAssertion.h"
#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"

namespace {

constexpr const char* kAssertSource = "MfcUtils";

// Goes depth first and calls back for a window before its children. The next sibling is read from
// child after the callback, so a callback that destroys its window ends the walk at that level.
void VisitDescendants(HWND parent, ChildWindowCallback callback, LPARAM parameter)
{
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr && ::IsWindow(child);
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    callback(child, parameter);
    VisitDescendants(child, callback, parameter);
  }
}

// WM_SETFONT hands over no ownership: the font must live as long as the windows use it.
void SetFontOf(HWND child, LPARAM font) { ::SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE); }

}  // namespace

CSize GetWindowSize(const CWnd* window)
{
  FATAL_ASSERT(window);
  CRect rect;
  window->GetWindowRect(&rect);
  return CSize(rect.Width(), rect.Height());
}

void ApplyFontToChildren(CWnd* window, CFont* font)
{
  FATAL_ASSERT(window);
  FATAL_ASSERT(window->m_hWnd);
  FATAL_ASSERT(font);
  ForEachChildWindow(window->m_hWnd, &SetFontOf, reinterpret_cast<LPARAM>(font->GetSafeHandle()));
}

// FALSE means either a null callback, with the last error set, or simply a parent without
// children.
BOOL ForEachChildWindow(HWND parent, ChildWindowCallback callback, LPARAM parameter)
{
  if (callback == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (::GetWindow(parent, GW_CHILD) == nullptr)
    return FALSE;
  VisitDescendants(parent, callback, parameter);
  return TRUE;
}

CString GetWindowTextAsString(const CWnd* window)
{
  CString text;
  window->GetWindowText(text);
  return text;
}

CString GetLenUnitName(TLenUnit& lenUnit)
{
  const char* name = lenUnit.GetCurrentName();
  const std::u16string wide = Utf8ToWideString(name ? name : "");
  return CString(wide.c_str());
}
