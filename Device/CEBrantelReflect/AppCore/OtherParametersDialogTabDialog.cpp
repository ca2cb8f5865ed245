/*
 * Common base of the pages inside the other-parameters screen. It sets up the layout when the page
 * opens, lets derived pages fill their texts, and hands function, Tab, Enter and Escape keys to
 * the owning screen. Derived pages also get helpers for finding and moving the focus and for
 * reading a number from an edit. The owner is kept as a plain pointer and must outlive the page.
 */
#include "appcore/OtherParametersDialogTabDialog.h"

#include <charconv>
#include <string>

#include "appcore/OtherParametersDialog.h"
#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "OtherParametersDialogTabDialog";
}

IMPLEMENT_DYNAMIC(COtherParametersDialogTabDialog, CLayoutableDialog)

BEGIN_MESSAGE_MAP(COtherParametersDialogTabDialog, CLayoutableDialog)
ON_WM_SETFOCUS()
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

COtherParametersDialogTabDialog::COtherParametersDialogTabDialog(UINT templateId, COtherParametersDialog* owner,
                                                                 UINT firstFocusId)
    : CLayoutableDialog(templateId, owner), owner(owner), firstFocusId(firstFocusId)
{
  FATAL_ASSERT(owner);
  // The screen answers Escape for its pages: a page in the list of
  // transient dialogs would apply the whole screen once more.
  StopKeyboardControl();
}

BOOL COtherParametersDialogTabDialog::OnInitDialog()
{
  // Calls CDialog directly, passing over CLayoutableDialog's own version, and sets up the layouter
  // itself from the page's current client size.
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  layouter.Init(this, CSize(client.Width(), client.Height()));
  // A closed drop-down list is as high as its field: scaled higher, it
  // would leave a stripe below the field unpainted.
  for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    // Zero-filled and one longer than the length passed below, so the name is terminated in any
    // case.
    char16_t className[32] = {};
    ::GetClassNameW(child->GetSafeHwnd(), className, 31);
    if (CString(className).CompareNoCase(u"ComboBox") != 0)
      continue;
    CRect rect;
    child->GetWindowRect(&rect);
    LayoutOptions options;
    // The present height becomes the upper limit, so a combo box may grow in width but not in
    // height.
    options.Set(MaxHeight, rect.Height());
    layouter.AddControl(*child, options);
  }
  // Runs before the derived page continues its own OnInitDialog, so whatever SetupTexts needs must
  // be ready before the derived page calls this base version.
  SetupTexts();
  return FALSE;
}

// The focus given to the page itself is passed to the control named in the constructor; without
// this the arrow keys would have no focused control to start from.
void COtherParametersDialogTabDialog::OnSetFocus(CWnd*)
{
  CWnd* first = GetDlgItem(static_cast<int>(firstFocusId));
  FATAL_ASSERT(first);
  first->SetFocus();
}

void COtherParametersDialogTabDialog::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
  CLayoutableDialog::OnWindowPosChanged(lpwndpos);
  // Size changes can arrive while the window is still being created, before OnInitDialog has set
  // up the layouter. Mere moves and stacking changes need no new layout.
  if ((lpwndpos->flags & SWP_NOSIZE) == 0 && layouter.IsInited())
    layouter.Relayout();
}

BOOL COtherParametersDialogTabDialog::OnF1Key() { return owner->OnF1Key(); }
BOOL COtherParametersDialogTabDialog::OnF2Key() { return owner->OnF2Key(); }
BOOL COtherParametersDialogTabDialog::OnF3Key() { return owner->OnF3Key(); }
BOOL COtherParametersDialogTabDialog::OnF4Key() { return owner->OnF4Key(); }
BOOL COtherParametersDialogTabDialog::OnTabKey() { return owner->OnTabKey(); }

BOOL COtherParametersDialogTabDialog::OnEnterKey()
{
  // Enter and Escape close the whole screen, and its OnOK calls Apply on this page along with the
  // rest.
  owner->OnOK();
  return TRUE;
}

BOOL COtherParametersDialogTabDialog::OnEscapeKey()
{
  owner->OnOK();
  return TRUE;
}

// Counts only direct children of the page; focus elsewhere, or none, gives 0, which callers treat
// as no match.
UINT COtherParametersDialogTabDialog::FocusedControlId() const
{
  const HWND focus = ::GetFocus();
  if (focus == nullptr || ::GetParent(focus) != m_hWnd)
    return 0;
  return static_cast<UINT>(::GetDlgCtrlID(focus));
}

bool COtherParametersDialogTabDialog::IsControlEnabled(UINT id) const
{
  const HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id));
  return control != nullptr && ::IsWindowEnabled(control);
}

bool COtherParametersDialogTabDialog::FocusControl(UINT id)
{
  // A disabled control is refused and the focus stays put, which lets a caller try the next
  // control in its list.
  if (!IsControlEnabled(id))
    return false;
  ::SetFocus(::GetDlgItem(m_hWnd, static_cast<int>(id)));
  return true;
}

BOOL COtherParametersDialogTabDialog::PreTranslateMessage(MSG* pMsg)
{
  // F9 skips the base class's key handling here; FALSE leaves the message to be dispatched as
  // usual.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F9)
    return FALSE;
  return CLayoutableDialog::PreTranslateMessage(pMsg);
}

// Reads the number at the start of the text and ignores what follows: "12.5 dB" gives 12.5. Empty
// text, text without a leading number and a value out of range give nullopt, so the caller picks
// the default. The decimal point does not depend on the locale.
std::optional<double> COtherParametersDialogTabDialog::ReadNumber(const CWnd& control)
{
  CString text;
  control.GetWindowText(text);
  std::string narrow;
  for (const char16_t c : std::u16string(text.GetString())) {
    if (c >= 0x80)
      break;
    narrow.push_back(static_cast<char>(c));
  }
  size_t start = narrow.find_first_not_of(" \t\r\n\v\f");
  if (start == std::string::npos)
    return std::nullopt;
  // from_chars does not accept a leading plus, so it is skipped: "+3" gives 3. In "+-3" the plus
  // stays and the text is refused, where skipping it would give -3.
  if (narrow[start] == '+' && start + 1 < narrow.size() && narrow[start + 1] != '-')
    ++start;
  double value = 0;
  const char* first = narrow.data() + start;
  const auto [end, error] = std::from_chars(first, narrow.data() + narrow.size(), value);
  if (error != std::errc() || end == first)
    return std::nullopt;
  return value;
}
