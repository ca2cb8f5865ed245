/*
 * Edits two stored values, the autosave switch and the index of the interval. OnInitDialog loads
 * them into the controls, and nothing is written back before OnOK, which both the apply key and
 * Escape reach. The interval is stored as a position in kIntervalLabels, so reordering that list
 * would change the meaning of values already saved.
 */
#include "OpticmeterParamDialog.h"

#include "OpticmeterResources.h"
#include "devui/AppConfig.h"
#include "devui/MenuKeyFactory.h"
#include "devui/StringUtils.h"
#include "devui/SubmenuDialog.h"
#include "devui/ToolkitResources.h"

namespace {

constexpr const char16_t* kAutoSaveValue = u"Opticmeter_AutoSave";
constexpr const char16_t* kAutoSaveIndexValue = u"Opticmeter_AutoSaveIndex";
// Command id of the first picker entry; entry 3 has id 103, and OnSpaceKey subtracts the base
// again.
constexpr UINT kIntervalItemBase = 100;
// Must equal the number of kIntervalLabels, as it bounds the stored index.
constexpr int kIntervals = 6;

}  // namespace

BEGIN_MESSAGE_MAP(COpticmeterParamDialog, CBaseDialog)
ON_NOTIFY_REFLECT(COpticmeterParamDialog::kApplyCommand, &COpticmeterParamDialog::OnApplyKey)
ON_NOTIFY_REFLECT(COpticmeterParamDialog::kCancelCommand, &COpticmeterParamDialog::OnCancelKey)
ON_BN_CLICKED(IDC_OPM_AUTOSAVE, &COpticmeterParamDialog::OnAutoSaveClicked)
END_MESSAGE_MAP()

COpticmeterParamDialog::COpticmeterParamDialog(CAppConfig& settings, CWnd* parent)
    : CBaseDialog(IDD_OPM_PARAMS, parent), settings(settings)
{
  autoSaveCheck.checkable = true;
}

void COpticmeterParamDialog::DoDataExchange(CDataExchange* pDX)
{
  CBaseDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_OPM_AUTOSAVE, autoSaveCheck);
  DDX_Control(pDX, IDC_OPM_INTERVAL, intervalBox);
}

void COpticmeterParamDialog::SetupControls() { autoSaveCheck.SetWindowText(LoadResourceString(IDS_OPM_AUTOSAVE)); }

BOOL COpticmeterParamDialog::OnInitDialog()
{
  // The base call runs the data exchange that attaches both controls, so they can be used only
  // after it.
  CBaseDialog::OnInitDialog();
  autoSaveCheck.checked = settings.QueryBool(kAutoSaveValue).value_or(false);
  SetupControls();
  for (const char16_t* label : kIntervalLabels)
    intervalBox.AddString(label);
  // The entries have to be in the box before one can be selected.
  intervalBox.SetCurSel(GetAutoSaveIndex(settings));
  GetLayouter().FitToScreen();
  autoSaveCheck.SetFocus();
  // FALSE keeps the focus set above; TRUE would let the dialog manager move it to the first
  // control.
  return FALSE;
}

MenuKeys COpticmeterParamDialog::CreateMenuKeys()
{
  applyKey = AddStandardMenuKey(kApplyCommand, IDB_KEY_APPLY);
  cancelKey = AddStandardMenuKey(kCancelCommand, IDB_KEY_CANCEL);
  // The first two soft key positions stay empty.
  return {nullptr, nullptr, applyKey, cancelKey};
}

BOOL COpticmeterParamDialog::OnArrowKey(ArrowDirection direction)
{
  CWnd* focus = GetFocus();
  // With two controls, either arrow moves to the other one. If neither has the focus, Up goes to
  // the interval box and Down to the check box.
  if (direction == ArrowUp)
    (focus == &intervalBox ? static_cast<CWnd&>(autoSaveCheck) : static_cast<CWnd&>(intervalBox)).SetFocus();
  else if (direction == ArrowDown)
    (focus == &autoSaveCheck ? static_cast<CWnd&>(intervalBox) : static_cast<CWnd&>(autoSaveCheck)).SetFocus();
  else
    return FALSE;
  return TRUE;
}

BOOL COpticmeterParamDialog::OnSpaceKey()
{
  // Space opens the picker only from the interval box; elsewhere FALSE reports the key as not
  // handled.
  if (GetFocus() != &intervalBox)
    return FALSE;
  CSubmenuDialog picker(&intervalBox, VK_SPACE);
  for (int i = 0; i < intervalBox.GetCount(); ++i) {
    CString label;
    // Labels are read from the box itself, so picker positions and box positions agree.
    intervalBox.GetLBText(i, label);
    picker.AddMenuKey(CreateTextMenuKey(kIntervalItemBase + static_cast<UINT>(i), label), true);
  }
  // No selection is -1, which the cast to size_t would turn into a huge position.
  if (intervalBox.GetCurSel() >= 0)
    picker.SetInitialKey(static_cast<size_t>(intervalBox.GetCurSel()));
  if (picker.DoModal() == IDOK) {
    // The id is unsigned: 103 gives 3, while an id below 100 wraps and becomes negative in the
    // cast, so the range check drops it.
    const int chosen = static_cast<int>(picker.GetChosenCommandId() - kIntervalItemBase);
    if (chosen >= 0 && chosen < intervalBox.GetCount())
      intervalBox.SetCurSel(chosen);
  }
  intervalBox.SetFocus();
  return TRUE;
}

BOOL COpticmeterParamDialog::OnEscapeKey()
{
  // Escape keeps the changes, just as the apply key does.
  OnOK();
  return TRUE;
}

// Only asks for a repaint; the value of checked is not changed here.
void COpticmeterParamDialog::OnAutoSaveClicked() { autoSaveCheck.Invalidate(); }

void COpticmeterParamDialog::OnOK()
{
  SetAutoSave(settings, autoSaveCheck.checked);
  // An empty selection is saved as the first interval, so no negative index reaches the unsigned
  // cast in SetAutoSaveIndex.
  SetAutoSaveIndex(settings, intervalBox.GetCurSel() < 0 ? 0 : intervalBox.GetCurSel());
  CBaseDialog::OnOK();
}

void COpticmeterParamDialog::OnApplyKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  OnOK();
}

void COpticmeterParamDialog::OnCancelKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  // Ends the dialog without passing through OnOK, so the stored values stay as they were.
  EndDialog(IDCANCEL);
}

int COpticmeterParamDialog::GetAutoSaveIndex(CAppConfig& settings)
{
  const int index = settings.QueryInt(kAutoSaveIndexValue).value_or(0);
  // A stored 6 or -1 reads as 0, so the result can always index the six labels.
  return index >= 0 && index < kIntervals ? index : 0;
}

void COpticmeterParamDialog::SetAutoSave(CAppConfig& settings, bool on) { settings.SetBool(kAutoSaveValue, on); }

void COpticmeterParamDialog::SetAutoSaveIndex(CAppConfig& settings, int index)
{
  // No range check on writing; GetAutoSaveIndex does it on reading.
  settings.SetInt(kAutoSaveIndexValue, static_cast<uint32_t>(index));
}

void RunOpticmeterParamDialog(CAppConfig& settings, CWnd* parent)
{
  COpticmeterParamDialog dialog(settings, parent);
  dialog.DoModal();
}
