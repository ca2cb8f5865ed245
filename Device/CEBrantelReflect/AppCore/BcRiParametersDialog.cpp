/*
 * Runs a settings page that edits the backscatter and refractive index of one instrument unit at a
 * time. Opening the page fills the combo from the device and shows unit 0. Choosing another unit
 * first stores the fields into the unit being left and then loads the new one, while Apply stores
 * the unit on show. The combo's position doubles as the device's unit index, and the unit is
 * selected on the device before its values are read or written. These exchanges run while a
 * CInstrumentAccess is held; when the lock isn't obtained, the step is logged and skipped.
 */
#include "appcore/BcRiParametersDialog.h"

#include <utility>
#include <vector>

#include "appcore/InstrumentLock.h"
#include "appcore/OtdrDevice.h"
#include "appcore/OtherParametersResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/Logging.h"
#include "devui/MeasListDialog.h"
#include "devui/MfcUtils.h"
#include "devui/StringUtils.h"

namespace {
constexpr const char* kAssertSource = "BcRiParametersDialog";

// The detector reads the instrument every two seconds from its own thread:
// a unit's select, reads and writes must not interleave with it.
bool HasInstrument(const CInstrumentAccess& access, const char* what)
{
  // The word in what ends the logged sentence, as in "read", "written" or "switched". The lock
  // belongs to the caller's access object, so it lasts until that object goes out of scope.
  if (!access.IsLocked())
    LogMessage("The instrument is busy: backscatter and refractive index not ", what);
  return access.IsLocked();
}
}  // namespace

IMPLEMENT_DYNAMIC(CBcRiParametersDialog, COtherParametersDialogTabDialog)

BEGIN_MESSAGE_MAP(CBcRiParametersDialog, COtherParametersDialogTabDialog)
END_MESSAGE_MAP()

CBcRiParametersDialog::CBcRiParametersDialog(COtherParametersDialog* owner, OtdrDevice& device)
    : COtherParametersDialogTabDialog(IDD_BC_RI_PAGE, owner, IDC_BCRI_UNIT), device(device)
{}

void CBcRiParametersDialog::DoDataExchange(CDataExchange* pDX)
{
  COtherParametersDialogTabDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BCRI_UNIT, unitCombo);
  DDX_Control(pDX, IDC_BCRI_BC, backscatterEdit);
  DDX_Control(pDX, IDC_BCRI_RI, refractiveIndexEdit);
}

BOOL CBcRiParametersDialog::OnInitDialog()
{
  // The base call comes first: in MFC it leads to DoDataExchange, which binds the three controls
  // used below to their windows.
  COtherParametersDialogTabDialog::OnInitDialog();
  backscatterEdit.SetLimits(-90, -40);
  backscatterEdit.SetPrecision(1);
  backscatterEdit.SetPrompt(LoadResourceString(IDS_BCRI_BC));
  backscatterEdit.SetDialogParent(this);
  refractiveIndexEdit.SetLimits(1.0, 2.0);
  refractiveIndexEdit.SetPrecision(5);
  refractiveIndexEdit.SetPrompt(LoadResourceString(IDS_BCRI_RI));
  refractiveIndexEdit.SetDialogParent(this);
  {
    // The inner block releases the instrument before the font work. When the instrument is busy
    // the combo stays empty, so Apply and ChooseUnit later return without touching the device.
    CInstrumentAccess access;
    if (HasInstrument(access, "read")) {
      const std::vector<CString> units = device.GetUnits();
      for (const CString& unit : units)
        unitCombo.AddString(unit);
      // Combo positions are passed to the device as unit indexes, so an entry that failed to be
      // added would shift those after it.
      FATAL_ASSERT_TEXT(static_cast<size_t>(unitCombo.GetCount()) == units.size(),
                        "unitsCombo.GetCount() == units.size()");
      if (!units.empty()) {
        // Selecting from code sends no selection change message, so the fields and the group title
        // are filled by hand.
        unitCombo.SetCurSel(0);
        ShowUnit(0);
        ShowSelectedUnitName();
      }
    }
  }
  // Windows controls don't own the font they are given, so it has to live beyond this call.
  FATAL_ASSERT(CreateCommonFont(font, 14, 400));
  ApplyFontToChildren(this, &font);
  return TRUE;
}

void CBcRiParametersDialog::SetupTexts()
{
  const std::pair<UINT, UINT> labels[] = {
      {IDC_BCRI_UNIT_LABEL, IDS_BCRI_WAVELENGTH},
      {IDC_BCRI_BC_LABEL, IDS_BCRI_BC},
      {IDC_BCRI_RI_LABEL, IDS_BCRI_RI},
  };
  for (const auto& [control, text] : labels) {
    CWnd* label = GetDlgItem(static_cast<int>(control));
    FATAL_ASSERT(label);
    label->SetWindowText(LoadResourceString(text));
  }
}

void CBcRiParametersDialog::ShowSelectedUnitName()
{
  const int selected = unitCombo.GetCurSel();
  if (selected < 0)
    return;
  CString name;
  unitCombo.GetLBText(selected, name);
  SetDlgItemText(IDC_BCRI_GROUP, name);
}

// The caller holds the instrument.
void CBcRiParametersDialog::ShowUnit(size_t index)
{
  FATAL_ASSERT_TEXT(index < device.GetUnitsNum(), "index < otdrDevice.GetUnitsNum()");
  // The getters take no index: they answer for the unit selected last, so the selection must come
  // first.
  device.SelectUnit(index);
  backscatterEdit.SetValue(device.GetBackscatter());
  refractiveIndexEdit.SetValue(device.GetRefractiveIndex());
}

// A text that is no number keeps the value the field showed last: a BC or
// an index of 0 would be no setting of the fibre.
void CBcRiParametersDialog::SaveUnit(size_t index)
{
  FATAL_ASSERT_TEXT(index < device.GetUnitsNum(), "index < otdrDevice.GetUnitsNum()");
  device.SelectUnit(index);
  device.SetBackscatter(ReadNumber(backscatterEdit).value_or(backscatterEdit.GetValue()));
  device.SetRefractiveIndex(ReadNumber(refractiveIndexEdit).value_or(refractiveIndexEdit.GetValue()));
  device.StoreUnitParameters();
}

void CBcRiParametersDialog::Apply()
{
  const int selected = unitCombo.GetCurSel();
  // A device without units has nothing to save.
  if (selected < 0)
    return;
  CInstrumentAccess access;
  if (HasInstrument(access, "written"))
    SaveUnit(static_cast<size_t>(selected));
}

void CBcRiParametersDialog::ChooseUnit(int index)
{
  if (index < 0 || index >= unitCombo.GetCount())
    return;
  CInstrumentAccess access;
  if (!HasInstrument(access, "switched"))
    return;
  // The order matters: the fields still hold the old unit's values, so they are saved before
  // ShowUnit overwrites them. Going from unit 0 to 2 runs SaveUnit(0), SetCurSel(2), ShowUnit(2),
  // all under one lock. When the lock was refused above, combo and fields stay as they were.
  const int shown = unitCombo.GetCurSel();
  if (shown >= 0)
    SaveUnit(static_cast<size_t>(shown));
  unitCombo.SetCurSel(index);
  ShowUnit(static_cast<size_t>(index));
  ShowSelectedUnitName();
}

BOOL CBcRiParametersDialog::OnArrowKey(ArrowDirection direction)
{
  if (direction != ArrowUp && direction != ArrowDown)
    return FALSE;
  static constexpr UINT kOrder[] = {IDC_BCRI_UNIT, IDC_BCRI_BC, IDC_BCRI_RI};
  const UINT focused = FocusedControlId();
  for (size_t i = 0; i < 3; ++i) {
    if (kOrder[i] != focused)
      continue;
    // Adding 2 modulo 3 is one step back without going below zero: Up from the combo (0) gives 2,
    // the refractive index, and Down from there gives (2 + 1) % 3 = 0.
    const size_t next = direction == ArrowDown ? (i + 1) % 3 : (i + 2) % 3;
    FocusControl(kOrder[next]);
    return TRUE;
  }
  return FALSE;
}

BOOL CBcRiParametersDialog::OnSpaceKey()
{
  if (FocusedControlId() != IDC_BCRI_UNIT)
    return FALSE;
  CRect combo;
  unitCombo.GetWindowRect(&combo);
  CMeasListDialog list(this, &unitCombo, combo.left, combo.bottom, unitCombo.GetCurSel());
  if (list.DoModal() == CMeasListDialog::Chosen && list.chosen >= 0 && list.chosen < unitCombo.GetCount())
    ChooseUnit(list.chosen);
  // Focus returns to the combo after a cancelled list too, and the key counts as handled either
  // way.
  unitCombo.SetFocus();
  return TRUE;
}
