/*
 * Lets the user edit a private copy of the document's readings and writes it back only on
 * confirmation. OnInitDialog fills the copy and lends it to the list control, which draws straight
 * from it, so deletions and new descriptions need only a repaint. Readings stored while the dialog
 * exists are appended to the copy as well, so writing it back does not lose them. Leaving with
 * Escape ends the dialog without touching the document.
 */
#include "ResultFileDialog.h"

#include "OpticmeterResources.h"
#include "devui/BrantelVirtualKeyboard.h"
#include "devui/FatalAssertion.h"
#include "devui/ToolkitResources.h"

namespace {
constexpr const char* kAssertSource = "ResultFileDialog.cpp";
}

BEGIN_MESSAGE_MAP(CResultFileDialog, CBaseDialog)
ON_NOTIFY_REFLECT(CResultFileDialog::kDeleteCommand, &CResultFileDialog::OnDeleteKey)
ON_WM_VSCROLL()
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

CResultFileDialog::CResultFileDialog(CPMDocument& document, CWnd* parent)
    : CBaseDialog(IDD_OPM_RESULT_LIST, parent), document(document)
{
  document.AddObserver(this);
}

CResultFileDialog::~CResultFileDialog()
{
  // The document holds a plain pointer to this dialog, which must be withdrawn before the object
  // goes.
  document.RemoveObserver(this);
  deleteKey = nullptr;
}

BOOL CResultFileDialog::OnInitDialog()
{
  CBaseDialog::OnInitDialog();
  // The bar is created inside the assertion, so the macro has to evaluate its argument in every
  // build.
  FATAL_ASSERT_TEXT(m_VScrollBar.Create(WS_VISIBLE | SBS_VERT | WS_CHILD, CRect(), this, IDC_OPM_SCROLL_BAR),
                    "m_VScrollBar.Create(WS_VISIBLE | SBS_VERT | WS_CHILD, CRect(), this, 101)");
  m_VScrollBar.SetScrollRange(0, 1, FALSE);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_PAGE;
  // A page of 2 covers the whole range 0 to 1, so there is nothing to scroll until the list sets a
  // real range.
  info.nPage = 2;
  m_VScrollBar.SetScrollInfo(&info, FALSE);
  m_VScrollBar.SetScrollPos(0, FALSE);
  m_VScrollBar.ShowWindow(SW_SHOW);
  m_VScrollBar.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  list.Attach(GetDlgItem(IDC_OPM_RESULT_LIST), &m_VScrollBar);
  GetLayouter().FitToScreen();
  workingCopy = document.GetResults();
  // The list keeps this address and does not copy, so the vector must be filled in place from now
  // on and live as long as the list uses it.
  list.SetResults(&workingCopy);
  PlaceScrollBar();
  UpdateCaption();
  return TRUE;
}

void CResultFileDialog::UpdateCaption()
{
  const CString name = document.GetFileName();
  SetBatteryBarFileName(name.IsEmpty() ? CString(u"No files") : name);
}

MenuKeys CResultFileDialog::CreateMenuKeys()
{
  deleteKey = AddStandardMenuKey(kDeleteCommand, IDB_KEY_DELETE);
  return {deleteKey, nullptr, nullptr, nullptr};
}

BOOL CResultFileDialog::OnArrowKey(ArrowDirection direction) { return list.OnArrowKey(direction); }

BOOL CResultFileDialog::OnSpaceKey()
{
  EditDescription();
  return TRUE;
}

BOOL CResultFileDialog::OnEnterKey()
{
  OnOK();
  return TRUE;
}

BOOL CResultFileDialog::OnEscapeKey()
{
  // Ends the dialog directly, past OnOK, which is the one place where the copy reaches the
  // document.
  EndDialog(IDCANCEL);
  return TRUE;
}

void CResultFileDialog::OnDeleteKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  DeleteSelected();
}

void CResultFileDialog::DeleteSelected()
{
  if (workingCopy.empty())
    return;
  const int selected = list.GetSelected();
  if (selected < 0 || selected >= static_cast<int>(workingCopy.size()))
    return;
  // Deleting the last of five rows leaves the selection at index 4 with four rows left;
  // EnsureVisible pulls it back to 3.
  workingCopy.erase(workingCopy.begin() + selected);
  // The selection stays on the row that took the deleted one's place.
  list.EnsureVisible();
  list.Invalidate();
}

void CResultFileDialog::EditDescription()
{
  if (workingCopy.empty())
    return;
  const int selected = list.GetSelected();
  if (selected < 0 || selected >= static_cast<int>(workingCopy.size()))
    return;
  const OptionalString typed =
      ShowVirtualKeyboard(u"Enter Description", workingCopy[static_cast<size_t>(selected)].description, this);
  // A cancelled keyboard leaves the old description in place.
  if (typed.present)
    workingCopy[static_cast<size_t>(selected)].description = typed.value;
  list.Invalidate();
}

void CResultFileDialog::OnDocumentChanged(CPMDocument& changed, int code)
{
  if (code != CPMDocument::kResultAdded || &changed != &document)
    return;
  // The user's edits stay: only the new reading joins the copy.
  if (!changed.GetResults().empty())
    workingCopy.push_back(changed.GetResults().back());
  // Observing starts in the constructor, so a reading can arrive before the list has a window.
  // OnInitDialog later takes a fresh copy, so that reading is not doubled.
  if (list.GetSafeHwnd() != nullptr)
    list.Refresh();
}

void CResultFileDialog::OnOK()
{
  // The document must take the copy before the base class closes the dialog.
  document.SetResults(workingCopy);
  CBaseDialog::OnOK();
}

void CResultFileDialog::OnVScroll(UINT code, UINT position, CScrollBar*) { list.OnVScroll(code, position); }

void CResultFileDialog::OnWindowPosChanged(WINDOWPOS* position)
{
  CBaseDialog::OnWindowPosChanged(position);
  if (position != nullptr && (position->flags & SWP_SHOWWINDOW) != 0)
    PlaceScrollBar();
}

void CResultFileDialog::PlaceScrollBar()
{
  if (list.GetSafeHwnd() == nullptr || m_VScrollBar.GetSafeHwnd() == nullptr)
    return;
  CRect rect;
  list.GetWindowRect(&rect);
  ScreenToClient(&rect);
  // The bar is a child of the dialog, not of the list, so the list's rectangle is converted to
  // dialog coordinates and the bar laid over its right edge.
  m_VScrollBar.MoveWindow(rect.right - CStaticResultCtrl::kScrollBarWidth, rect.top, CStaticResultCtrl::kScrollBarWidth,
                          rect.Height(), TRUE);
}

void RunResultFileDialog(CPMDocument& document, CWnd* parent)
{
  CResultFileDialog dialog(document, parent);
  dialog.DoModal();
}
