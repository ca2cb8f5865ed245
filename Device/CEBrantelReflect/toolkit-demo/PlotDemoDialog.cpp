/*
 * Draws a plot grid directly on the dialog, over a distance range picked from a combo box. Space
 * or a stylus tap on the box opens the measurement list in place of the box's own drop-down. A
 * choice there updates the box and invalidates the dialog, and OnPaint reads the range back from
 * the box.
 */
#include "PlotDemoDialog.h"

#include "devui/MeasListDialog.h"
#include "resource.h"

namespace {
const double kRangesKm[] = {2.0, 8.0, 32.0, 128.0};
}

BEGIN_MESSAGE_MAP(CPlotDemoDialog, CKeyboardControlledDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CPlotDemoDialog::CPlotDemoDialog(CWnd* parent, CAppConfig& config)
    : CKeyboardControlledDialog(IDD_PLOT_DEMO, parent), config_(config), gridPen_(PS_DASH, 1, RGB(128, 64, 0))
{
  InitModalIndirect(AfxLoadDialogTemplate(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDD_PLOT_DEMO)), parent);
}

CPlotDemoDialog::~CPlotDemoDialog() = default;

BOOL CPlotDemoDialog::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  ranges_.SubclassDlgItem(IDC_PLOT_RANGE, this);
  for (const char16_t* item : {u"2 km", u"8 km", u"32 km", u"128 km"})
    ranges_.AddString(item);
  ranges_.SetCurSel(1);
  // Only a place: the dialog draws there itself.
  GetDlgItem(IDC_PLOT_AREA)->ShowWindow(SW_HIDE);
  scales_ = std::make_unique<CPlotScales>(config_, gridPen_, lengthUnit_);
  ranges_.SetFocus();
  return FALSE;
}

void CPlotDemoDialog::OpenList()
{
  CRect box;
  ranges_.GetWindowRect(&box);
  CMeasListDialog list(this, &ranges_, box.left, box.top, ranges_.GetCurSel());
  // An index outside the box's items is ignored, so the selection and the drawing stay as they
  // were.
  if (list.DoModal() == CMeasListDialog::Chosen && list.chosen >= 0 && list.chosen < ranges_.GetCount()) {
    ranges_.SetCurSel(list.chosen);
    Invalidate();
  }
  ranges_.SetFocus();
}

BOOL CPlotDemoDialog::OnSpaceKey()
{
  OpenList();
  return TRUE;
}

BOOL CPlotDemoDialog::OnStylusDown(const MSG& msg)
{
  if (msg.hwnd != ranges_.GetSafeHwnd())
    return FALSE;
  OpenList();
  return TRUE;
}

BOOL CPlotDemoDialog::OnEscapeKey()
{
  EndDialog(IDCANCEL);
  return TRUE;
}

void CPlotDemoDialog::OnPaint()
{
  CPaintDC dc(this);
  CRect plot;
  // The hidden control still has its rectangle, which places the plot.
  GetDlgItem(IDC_PLOT_AREA)->GetWindowRect(&plot);
  ScreenToClient(&plot);
  dc.FillSolidRect(&plot, RGB(255, 255, 255));
  const int range = ranges_.GetCurSel();
  // Without a selection GetCurSel gives -1, and the plot falls back to index 1, 8 km.
  const double xTo = kRangesKm[range >= 0 && range < 4 ? range : 1];
  scales_->Draw(dc, plot.left, plot.top, plot.right, plot.bottom, 0.0, xTo, 0.0, -30.0, true);
}
