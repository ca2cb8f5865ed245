/*
 * Edits the trace display settings and the beep option in the configuration it was given.
 * OnInitDialog fills the zoom list before LoadValues selects from it, and the controls then hold
 * the edits until Save copies them back. Leaving by OK or by Escape saves alike, so Escape does
 * not discard changes. The key handlers move the focus round a fixed order of controls and open
 * the zoom choices as a separate list.
 */
#include "appcore/TraceViewParametersDialog.h"

#include <array>

#include "appcore/CEMorvikReflectConfig.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/MeasListDialog.h"
#include "devui/MfcUtils.h"
#include "devui/StringUtils.h"

namespace {
constexpr const char* kAssertSource = "TraceViewParametersDialog";
constexpr COLORREF kFocusFrame = RGB(0, 0, 255);
constexpr int kFocusFrameWidth = 3;

struct ZoomRow {
  int percent;
  UINT text;
};
// The order matters: a row's position is also its index in the combo box and in zoomCoeff.
const ZoomRow kZoomRows[] = {
    {110, IDS_ZOOM_1_1}, {130, IDS_ZOOM_1_3}, {200, IDS_ZOOM_2}, {500, IDS_ZOOM_5}, {1000, IDS_ZOOM_10},
};

// Up and Down go round the controls in this order.
const std::array<int, 5> kFocusOrder = {IDC_ZOOM_COEFF, IDC_INVERT_BACKGROUND, IDC_SHOW_SCALE, IDC_ZOOM_TO_END_EVENT,
                                        IDC_BEEP_AFTER_MEAS};
}  // namespace

IMPLEMENT_DYNAMIC(CTraceViewParametersDialog, CKeyboardControlledDialog)

CTraceViewParametersDialog::CTraceViewParametersDialog(CWnd* parent, CCEMorvikReflectConfig& config)
    : CKeyboardControlledDialog(IDD, parent), config(config)
{
  // The configuration is held by reference, so it must outlive the dialog.
  FATAL_ASSERT(parent);
  for (CFocusFrameCheckbox* box : {&invertCheckbox, &scaleCheckbox, &endEventCheckbox, &beepCheckbox}) {
    box->frameColor = kFocusFrame;
    box->frameWidth = kFocusFrameWidth;
    box->SetCheck(0);
  }
}

CTraceViewParametersDialog::~CTraceViewParametersDialog() = default;

void CTraceViewParametersDialog::DoDataExchange(CDataExchange* pDX)
{
  CKeyboardControlledDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ZOOM_COEFF, zoomCoeffComboBox);
  DDX_Control(pDX, IDC_INVERT_BACKGROUND, invertCheckbox);
  DDX_Control(pDX, IDC_SHOW_SCALE, scaleCheckbox);
  DDX_Control(pDX, IDC_ZOOM_TO_END_EVENT, endEventCheckbox);
  DDX_Control(pDX, IDC_BEEP_AFTER_MEAS, beepCheckbox);
}

BOOL CTraceViewParametersDialog::OnInitDialog()
{
  // The base call comes first because it runs DoDataExchange, which binds the control members to
  // their windows; before that the combo box cannot take strings.
  CKeyboardControlledDialog::OnInitDialog();
  for (const ZoomRow& row : kZoomRows) {
    zoomCoeff.push_back(row.percent);
    zoomCoeffComboBox.AddString(LoadResourceString(row.text));
  }
  // Save uses the combo box index to look up zoomCoeff, so a string that failed to be added would
  // shift or lose a percentage.
  FATAL_ASSERT_TEXT(zoomCoeffComboBox.GetCount() == static_cast<int>(zoomCoeff.size()),
                    "zoomCoeffComboBox.GetCount() == zoomCoeff.size()");
  LoadValues();
  SetControlTexts();
  // The font is a member because the controls keep only its handle and draw with it as long as the
  // dialog is open.
  FATAL_ASSERT(CreateCommonFont(font, 14, 400));
  ApplyFontToChildren(this, &font);
  return TRUE;
}

void CTraceViewParametersDialog::LoadValues()
{
  const int percent = static_cast<int>(config.GetZoomCoeff());
  // A percentage that is not in the list falls back to the first row: with 150 configured the box
  // shows the 110 entry, and leaving the dialog stores 110.
  int selection = 0;
  for (size_t i = 0; i < zoomCoeff.size(); ++i)
    if (zoomCoeff[i] == percent)
      selection = static_cast<int>(i);
  zoomCoeffComboBox.SetCurSel(selection);
  invertCheckbox.SetCheck(config.GetInvertBackground() ? 1 : 0);
  scaleCheckbox.SetCheck(config.GetShowScale() ? 1 : 0);
  endEventCheckbox.SetCheck(config.GetZoomToEndEvent() ? 1 : 0);
  beepCheckbox.SetCheck(config.GetBeepAfterMeas() ? 1 : 0);
}

void CTraceViewParametersDialog::SetControlTexts()
{
  SetDlgItemText(IDC_ZOOM_COEFF_LABEL, LoadResourceString(IDS_ZOOM_COEFF));
  SetDlgItemText(IDC_INVERT_BACKGROUND, LoadResourceString(IDS_INVERT_COLOURS));
  SetDlgItemText(IDC_SHOW_SCALE, LoadResourceString(IDS_SHOW_GRID_SCALE));
  SetDlgItemText(IDC_ZOOM_TO_END_EVENT, LoadResourceString(IDS_ZOOM_TO_END_EVENT));
  SetDlgItemText(IDC_BEEP_AFTER_MEAS, LoadResourceString(IDS_BEEP_AFTER_MEAS));
}

void CTraceViewParametersDialog::Save()
{
  const int zoomCoeffComboBoxCurSel = zoomCoeffComboBox.GetCurSel();
  // GetCurSel gives -1 without a selection. The sign is tested before the cast, which would turn
  // -1 into a huge index.
  FATAL_ASSERT(zoomCoeffComboBoxCurSel >= 0);
  FATAL_ASSERT((size_t)zoomCoeffComboBoxCurSel < zoomCoeff.size());
  config.SetZoomCoeff(static_cast<uint32_t>(zoomCoeff[static_cast<size_t>(zoomCoeffComboBoxCurSel)]));
  // Only the checked state, 1, is stored as true.
  config.SetInvertBackground(invertCheckbox.GetCheck() == 1);
  config.SetShowScale(scaleCheckbox.GetCheck() == 1);
  config.SetZoomToEndEvent(endEventCheckbox.GetCheck() == 1);
  config.SetBeepAfterMeas(beepCheckbox.GetCheck() == 1);
}

void CTraceViewParametersDialog::OnOK()
{
  // Save must read the controls before EndDialog closes the dialog.
  Save();
  EndDialog(IDOK);
}

BOOL CTraceViewParametersDialog::OnEscapeKey()
{
  OnOK();
  return TRUE;
}

BOOL CTraceViewParametersDialog::OnArrowKey(ArrowDirection direction)
{
  // Left and Right are not used for moving the focus here and go to the base class.
  if (direction != ArrowUp && direction != ArrowDown)
    return CKeyboardControlledDialog::OnArrowKey(direction);
  const CWnd* focus = GetFocus();
  // With no focused window the id is 0, which is not in the order, so the search below leaves at
  // at -1.
  const int focused = focus != nullptr ? focus->GetDlgCtrlID() : 0;
  const int count = static_cast<int>(kFocusOrder.size());
  int at = -1;
  for (int i = 0; i < count; ++i)
    if (kFocusOrder[static_cast<size_t>(i)] == focused)
      at = i;
  // From outside the order, Down starts at its first control, Up at its last.
  const int next = at < 0 ? (direction == ArrowDown ? 0 : count - 1)
                          : (direction == ArrowDown ? (at + 1) % count : (at + count - 1) % count);
  if (CWnd* control = GetDlgItem(kFocusOrder[static_cast<size_t>(next)]))
    control->SetFocus();
  return TRUE;
}

BOOL CTraceViewParametersDialog::OnSpaceKey()
{
  const CWnd* focus = GetFocus();
  // Only the zoom box gets the list; Space on another control is left to the base class.
  if (focus == nullptr || focus->m_hWnd != zoomCoeffComboBox.m_hWnd)
    return CKeyboardControlledDialog::OnSpaceKey();
  CRect box;
  // Screen coordinates, so the list is given the box's own top left corner as its position.
  zoomCoeffComboBox.GetWindowRect(&box);
  CMeasListDialog choices(this, &zoomCoeffComboBox, box.left, box.top, zoomCoeffComboBox.GetCurSel());
  // The selection changes only for a confirmed choice within the list; otherwise the old zoom
  // stays.
  if (choices.DoModal() == CMeasListDialog::Chosen && choices.chosen >= 0 &&
      choices.chosen < zoomCoeffComboBox.GetCount())
    zoomCoeffComboBox.SetCurSel(choices.chosen);
  // The modal list took the focus, so it is handed back for the arrow keys to go on from the zoom
  // box.
  zoomCoeffComboBox.SetFocus();
  return TRUE;
}
