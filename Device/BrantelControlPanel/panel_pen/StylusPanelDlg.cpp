/*
 * Both pages are created once, as siblings of the tab control, and changing tabs only shows one
 * and hides the other, so taps taught on a page survive the change. pageArea_, in client
 * coordinates of the dialog, links the layout to the pages: OnInitDialog and OnSize compute it and
 * ShowPage applies it. OK is passed on to the pages before the dialog closes.
 */
#include "StylusPanelDlg.h"

#include "ControlPanelResources.h"
#include "devui/StringUtils.h"
#include "win/commctrl.h"

BEGIN_MESSAGE_MAP(CStylusPanelDlg, CDialog)
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
ON_NOTIFY(TCN_SELCHANGE, IDC_PEN_TABS, &CStylusPanelDlg::OnTabChange)
END_MESSAGE_MAP()

CStylusPanelDlg::CStylusPanelDlg(CWnd* parent) : CDialog(IDD_STYLUS_PANEL, parent), calibration_(this), doubleTap_(this)
{}

BOOL CStylusPanelDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  tabs_.SubclassDlgItem(IDC_PEN_TABS, this);
  CRect tabRect;
  tabs_.GetWindowRect(&tabRect);
  pageArea_ = CRect(CPoint(13, 44), CSize(tabRect.Width() - 7, tabRect.Height() - 38));
  SetWindowText(LoadResourceString(IDS_PEN_CAPTION));
  calibration_.Create(IDD_CALIBRATION_PAGE, this);
  doubleTap_.Create(IDD_DOUBLE_TAP_PAGE, this);
  tabs_.InsertItem(0, LoadResourceString(IDS_PEN_DOUBLE_TAP_TAB));
  tabs_.InsertItem(1, LoadResourceString(IDS_PEN_CALIBRATION_TAB));
  CRect window;
  GetWindowRect(&window);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // MoveWindow sends WM_SIZE, and OnSize then measures the first tab, so the tabs must be inserted
  // and subclassed before this point.
  if (window.Width() > screenWidth || window.Height() > screenHeight)
    MoveWindow(10, 10, screenWidth - 20, screenHeight - 20);
  ShowPage(0);
  return TRUE;
}

void CStylusPanelDlg::ShowPage(int index)
{
  if (index != 0 && index != 1)
    return;
  CWnd& shown = index == 0 ? static_cast<CWnd&>(doubleTap_) : static_cast<CWnd&>(calibration_);
  CWnd& hidden = index == 0 ? static_cast<CWnd&>(calibration_) : static_cast<CWnd&>(doubleTap_);
  // WM_SHOWWINDOW or a tab change may call this before both pages have a window.
  if (shown.m_hWnd == nullptr || hidden.m_hWnd == nullptr)
    return;
  // The page goes to the top of the Z order because the tab control is its sibling and covers the
  // same area.
  shown.SetWindowPos(&CWnd::wndTop, pageArea_.left, pageArea_.top, pageArea_.Width(), pageArea_.Height(),
                     SWP_SHOWWINDOW);
  hidden.ShowWindow(SW_HIDE);
}

void CStylusPanelDlg::OnTabChange(NMHDR*, LRESULT* result)
{
  ShowPage(static_cast<int>(tabs_.SendMessage(TCM_GETCURFOCUS)));
  *result = 0;
}

void CStylusPanelDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
  CDialog::OnShowWindow(bShow, nStatus);
  if (bShow)
    ShowPage(0);
}

void CStylusPanelDlg::OnSize(UINT nType, int cx, int cy)
{
  CDialog::OnSize(nType, cx, cy);
  if (tabs_.m_hWnd == nullptr)
    return;
  tabs_.MoveWindow(0, 0, cx, cy);
  CRect tab;
  tabs_.GetWindowRect(&tab);
  ScreenToClient(&tab);
  CRect first;
  tabs_.SendMessage(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  // For a tab control of 240 by 268 at the origin whose first tab ends at 20, the page starts at
  // (5, 24) and is 232 by 241, which leaves 3 pixels at the right and at the bottom.
  pageArea_ = CRect(CPoint(tab.left + 5, first.bottom + 4),
                    CSize(tab.right - 2 * (tab.left + 4), (tab.bottom - tab.top) - first.bottom - 7));
}

void CStylusPanelDlg::OnOK()
{
  // SendMessage returns only after the page's OnOK has run, so the values are saved while the page
  // window and its state still exist.
  if (doubleTap_.m_hWnd != nullptr)
    doubleTap_.SendMessage(WM_COMMAND, IDOK);
  if (calibration_.m_hWnd != nullptr)
    calibration_.SendMessage(WM_COMMAND, IDOK);
  CDialog::OnOK();
}
