/*
 * Builds the trace plot's screen and passes input on to the plot. OnInitDialog creates the table,
 * bars and preview first, because the plot's constructor takes pointers to them, and
 * ArrangeChildren then computes the layout. The events table and the markers info bar take turns
 * in the strip below the horizontal scroll bar, so ShowEventsTable repeats the layout and also
 * switches the plot's regime and markers mode. Whether the table is shown is read from its window,
 * with no separate flag to keep in step.
 */
#include "PlotHostDialog.h"

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "appcore/TraceViewResources.h"
#include "devui/ToolkitResources.h"
#include "resource.h"
#include "sor/TLenUnit.h"

extern TLenUnit* HostLenUnit();

namespace {

constexpr int kScrollUnits = 1000;
constexpr int kTableHeight = 62;
constexpr int kPlotId = 1072;
constexpr int kLastRegime = 6;

// The text comes from the program's own module. The result of LoadString is not checked, so an id
// without a string gives an empty caption.
CString HostString(UINT id)
{
  CString text;
  text.LoadString(AfxGetInstanceHandle(), id);
  return text;
}

}  // namespace

// Soft keys arrive as notifications under the ids that CreateMenuKeys gives them, so a key added
// there needs an entry here too.
BEGIN_MESSAGE_MAP(CPlotHostDialog, CReflectDialog)
ON_NOTIFY_REFLECT(ID_HOST_KEY_REGIME, &CPlotHostDialog::OnRegimeKey)
ON_NOTIFY_REFLECT(ID_PLOT_KEY_ZOOM, &CPlotHostDialog::OnZoomKey)
ON_NOTIFY_REFLECT(ID_PLOT_KEY_TABLE, &CPlotHostDialog::OnTableKey)
ON_NOTIFY_REFLECT(ID_HOST_KEY_EXIT, &CPlotHostDialog::OnExitKey)
ON_MESSAGE(CEventsTable::kSelectionMessage, &CPlotHostDialog::OnTableSelection)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CPlotHostDialog::CPlotHostDialog(CCEMorvikReflectDoc& document) : CReflectDialog(IDD_PLOT_HOST, nullptr, document)
{
  // With the name cleared, DoModal uses the template in m_lpDialogTemplate, which is loaded from
  // the program's own module, instead of looking the resource up by name.
  m_lpszTemplateName = nullptr;
  m_lpDialogTemplate = AfxLoadDialogTemplate(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDD_PLOT_HOST));
}

CPlotHostDialog::~CPlotHostDialog()
{
  // The plot was given raw pointers to the table, the bars and the preview, so it goes first,
  // while they still exist. The preview, owned by the plot's window, follows.
  plot.reset();
  preview.reset();
}

MenuKeys CPlotHostDialog::CreateMenuKeys()
{
  return {AddTextMenuKey(ID_HOST_KEY_REGIME, HostString(IDS_HOST_KEY_REGIME)),
          AddTextMenuKey(ID_PLOT_KEY_ZOOM, HostString(IDS_PLOT_KEY_ZOOM)),
          AddTextMenuKey(ID_PLOT_KEY_TABLE, HostString(IDS_PLOT_KEY_TABLE)),
          AddTextMenuKey(ID_HOST_KEY_EXIT, HostString(IDS_HOST_KEY_EXIT))};
}

BOOL CPlotHostDialog::OnInitDialog()
{
  CReflectDialog::OnInitDialog();
  TLenUnit* lenUnit = HostLenUnit();
  eventsTable = std::make_unique<CEventsTable>(lenUnit, &GetAppPassFailThresholds(), &GetAppConfiguration());
  eventsTable->Create(this, CEventsTable::IDD, CBRS_NOALIGN, CEventsTable::IDD);
  eventsTable->Init(this);
  // Hidden before the first layout, which therefore gives the strip to the info bar.
  eventsTable->ShowWindow(SW_HIDE);
  infoBar = std::make_unique<CMarkersInfoBar>(lenUnit);
  infoBar->Create(this, IDD_MARKERS_INFO_BAR, CBRS_NOALIGN, IDD_MARKERS_INFO_BAR);
  infoBar->Init();
  statusBar = std::make_unique<CMeasStatusBar>(this);
  statusBar->Create(this, IDD_MEAS_STATUS_BAR, CBRS_NOALIGN, IDD_MEAS_STATUS_BAR);
  statusBar->Init();
  // The plot takes a pointer to this bar, but ArrangeChildren gives it no place, so it stays
  // hidden.
  statusBar->ShowWindow(SW_HIDE);
  // The empty rectangles are only a start; ArrangeChildren sets the real sizes.
  hScrollBar.Create(WS_VISIBLE | SBS_HORZ | WS_CHILD, CRect(), this, 100);
  vScrollBar.Create(WS_VISIBLE | SBS_VERT | WS_CHILD, CRect(), this, 101);
  hScrollBar.SetScrollRange(0, kScrollUnits, FALSE);
  vScrollBar.SetScrollRange(0, kScrollUnits, FALSE);
  preview = std::make_unique<CPrevDialog>(this);
  preview->Create(IDD_PREVIEW, this);
  preview->ShowWindow(SW_HIDE);
  plot = std::make_unique<CTracePlotCtrl>(Document(), this, eventsTable.get(),
                                          reinterpret_cast<CMoveEventDialog*>(&absentWindow), statusBar.get(),
                                          reinterpret_cast<CPopModeDialog*>(&absentWindow), infoBar.get(),
                                          preview.get(), nullptr, &hScrollBar, &vScrollBar);
  CRect placeholder;
  GetDlgItem(IDC_HOST_PLOT)->GetWindowRect(&placeholder);
  ScreenToClient(&placeholder);
  GetDlgItem(IDC_HOST_PLOT)->ShowWindow(SW_HIDE);
  plot->Create(placeholder, this, kPlotId);
  // Needs the plot's window, since it moves the plot along with the other children.
  ArrangeChildren();
  preview->SetOwner(plot.get());
  plot->OnDocumentChanged(DocChangeContents);
  plot->SetMarkersMode(CTracePlotCtrl::ModeMarkers);
  plot->SetFocus();
  // FALSE keeps the focus just given to the plot; TRUE would let the dialog manager set it to a
  // control of its choice.
  return FALSE;
}

// The plot gets the height left over between the battery bar and the menu keys. With the battery
// bar ending at 20, the keys starting at 221, a scroll bar 15 high and the table shown, that is
// 220 - 20 - 15 - 62 = 123 pixels.
void CPlotHostDialog::ArrangeChildren()
{
  CRect client;
  GetClientRect(&client);
  CRect keys;
  GetDlgItem(IDC_MENU_CTRL_PLACEHOLDER)->GetWindowRect(&keys);
  ScreenToClient(&keys);
  CRect battery;
  GetDlgItem(IDC_BATTERY_BAR_PLACEHOLDER)->GetWindowRect(&battery);
  ScreenToClient(&battery);
  // Zero means not measured yet. Measuring on the first pass matters because the bar is later
  // moved to height 0 whenever the table is shown.
  if (infoBarHeight == 0) {
    CRect info;
    infoBar->GetWindowRect(&info);
    infoBarHeight = info.Height();
  }
  const int scrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  const int scrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  const bool table = IsEventsTableShown();
  const int tableHeight = table ? kTableHeight : 0;
  const int infoHeight = table ? 0 : infoBarHeight;
  const int top = battery.bottom;
  const int bottom = keys.top - 1;
  const int plotHeight = bottom - top - scrollHeight - tableHeight - infoHeight;
  plot->MoveWindow(0, top, client.Width() - scrollWidth, plotHeight, TRUE);
  vScrollBar.MoveWindow(client.Width() - scrollWidth, top, scrollWidth, plotHeight, TRUE);
  hScrollBar.MoveWindow(0, top + plotHeight, client.Width() - scrollWidth, scrollHeight, TRUE);
  eventsTable->MoveWindow(0, top + plotHeight + scrollHeight, client.Width(), tableHeight, TRUE);
  infoBar->MoveWindow(0, top + plotHeight + scrollHeight + tableHeight, client.Width(), infoHeight, TRUE);
  infoBar->ShowWindow(table ? SW_HIDE : SW_SHOW);
  // The preview keeps its size and is placed one pixel inside the plot's top right corner.
  CRect previewRect;
  preview->GetWindowRect(&previewRect);
  preview->MoveWindow(client.Width() - scrollWidth - previewRect.Width() - 1, top + 1, previewRect.Width(),
                      previewRect.Height(), TRUE);
}

bool CPlotHostDialog::IsEventsTableShown()
{
  // The first two checks make this false until OnInitDialog has created the table.
  return eventsTable && eventsTable->m_hWnd != nullptr && eventsTable->IsWindowVisible();
}

void CPlotHostDialog::ShowEventsTable(bool show)
{
  // Visibility must change before ArrangeChildren, which asks IsEventsTableShown how to divide the
  // height.
  eventsTable->ShowWindow(show ? SW_SHOW : SW_HIDE);
  ArrangeChildren();
  plot->needsRebuild = true;
  if (show) {
    plot->SetRegime(11);
    plot->SelectLastEvent();
    plot->SetMarkersMode(CTracePlotCtrl::ModeEvents);
  } else {
    plot->SetRegime(1);
    plot->SetMarkersMode(CTracePlotCtrl::ModeMarkers);
  }
  plot->Invalidate(FALSE);
}

BOOL CPlotHostDialog::OnArrowKey(ArrowDirection direction)
{
  switch (direction) {
  case ArrowLeft:
    return plot->OnArrowLeft() != 0;
  case ArrowUp:
    return plot->OnArrowUp() != 0;
  case ArrowRight:
    return plot->OnArrowRight() != 0;
  case ArrowDown:
    return plot->OnArrowDown() != 0;
  default:
    return TRUE;
  }
}

BOOL CPlotHostDialog::OnKeyUp(UINT)
{
  plot->StopMovingSpeedup();
  return FALSE;
}

BOOL CPlotHostDialog::OnEnterKey()
{
  plot->TogglePreview();
  return TRUE;
}

BOOL CPlotHostDialog::OnSpaceKey()
{
  plot->NextActiveMarker();
  return TRUE;
}

BOOL CPlotHostDialog::OnEscapeKey()
{
  // In zoom mode Escape only returns to the markers; the plot's own handling gets the key in the
  // other modes.
  if (plot->GetMarkersMode() == CTracePlotCtrl::ModeZoom) {
    plot->SetMarkersMode(CTracePlotCtrl::ModeMarkers);
    return TRUE;
  }
  plot->OnEscape();
  return TRUE;
}

void CPlotHostDialog::OnRegimeKey(NMHDR*, LRESULT* result)
{
  // 1 .. 6 in turn.
  const int regime = plot->GetRegime();
  // 3 gives 4 and 6 gives 1. A regime outside the cycle, such as the 11 set with the events table,
  // also gives 1.
  plot->SetRegime(regime >= 1 && regime < kLastRegime ? regime + 1 : 1);
  *result = 0;
}

void CPlotHostDialog::OnZoomKey(NMHDR*, LRESULT* result)
{
  // Zoom can be entered from the events mode too, but leaving it goes to the markers mode, not
  // back to events.
  const bool zoom = plot->GetMarkersMode() != CTracePlotCtrl::ModeZoom;
  plot->SetMarkersMode(zoom ? CTracePlotCtrl::ModeZoom : CTracePlotCtrl::ModeMarkers);
  plot->UpdateMarkersCaption();
  *result = 0;
}

void CPlotHostDialog::OnTableKey(NMHDR*, LRESULT* result)
{
  ShowEventsTable(!IsEventsTableShown());
  *result = 0;
}

void CPlotHostDialog::OnExitKey(NMHDR*, LRESULT* result)
{
  EndDialog(IDOK);
  *result = 0;
}

LRESULT CPlotHostDialog::OnTableSelection(WPARAM, LPARAM)
{
  plot->SelectCurrentEvent();
  return 0;
}

// The scroll bars are children of the dialog, so their messages arrive here and have to be handed
// to the plot.
void CPlotHostDialog::OnHScroll(UINT code, UINT position, CScrollBar* bar) { plot->OnHScroll(code, position, bar); }

void CPlotHostDialog::OnVScroll(UINT code, UINT position, CScrollBar* bar) { plot->OnVScroll(code, position, bar); }
