/*
 * Settings page for pass/fail limits: a list of named sets, edits for loss, reflectance and up to
 * four attenuation limits, and a span choice. Opening it reads the units' wavelengths, loads the
 * sets from disk and shows the active one. Edits live only in the controls until SaveSet copies
 * them into the container, which happens before another set is shown and when the page is applied.
 * The position in the set list doubles as the container index, so both must keep the same order.
 * Attenuations are stored in the container's unit and converted to and from the display unit at
 * the edits.
 */
#include "appcore/PassFailThresholdsDialog.h"

#include <iterator>
#include <string>
#include <utility>

#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/InstrumentLock.h"
#include "appcore/OtdrDevice.h"
#include "appcore/OtherParametersResources.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "appcore/ReflectApplication.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/Logging.h"
#include "devui/MeasListDialog.h"
#include "devui/Message.h"
#include "devui/MfcUtils.h"
#include "devui/StringUtils.h"
#include "devui/UnicodeUtils.h"
#include "devui/WindowsPathUtils.h"
#include "sor/TLenUnit.h"

namespace {
constexpr const char* kAssertSource = "PassFailThresholdsDialog";

// These three arrays run in parallel: one index gives the edit, label and unit text of one row,
// and the same index is used for attenuationEdits and unitWavelengths.
constexpr UINT kAttenuationEditIds[] = {IDC_PF_CT0, IDC_PF_CT1, IDC_PF_CT2, IDC_PF_CT3};
constexpr UINT kAttenuationLabelIds[] = {IDC_PF_CT0_LABEL, IDC_PF_CT1_LABEL, IDC_PF_CT2_LABEL, IDC_PF_CT3_LABEL};
constexpr UINT kAttenuationUnitIds[] = {IDC_PF_CT0_UNIT, IDC_PF_CT1_UNIT, IDC_PF_CT2_UNIT, IDC_PF_CT3_UNIT};
// Up and Down go round these, skipping disabled ones.
constexpr UINT kFocusOrder[] = {IDC_PF_SET, IDC_PF_LT,  IDC_PF_RT,  IDC_PF_CT0,
                                IDC_PF_CT1, IDC_PF_CT2, IDC_PF_CT3, IDC_PF_SPAN};
constexpr const char16_t* kSpanTexts[] = {u"0", u"1", u"2"};

// One value shared by all instances of the page, so it can be set before any page is created.
CString& ProgramFolder()
{
  static CString folder;
  return folder;
}

// A read-only edit, unlike a disabled one, can still take the focus, so the arrow keys still stop
// at the values of an immutable set.
void SetReadOnly(CEdit& edit, bool readOnly) { edit.SendMessage(EM_SETREADONLY, readOnly ? TRUE : FALSE, 0); }
}  // namespace

IMPLEMENT_DYNAMIC(CPassFailThresholdsDialog, COtherParametersDialogTabDialog)

BEGIN_MESSAGE_MAP(CPassFailThresholdsDialog, COtherParametersDialogTabDialog)
END_MESSAGE_MAP()

CPassFailThresholdsDialog::CPassFailThresholdsDialog(COtherParametersDialog* owner,
                                                     PassFailThresholdsContainer& container, OtdrDevice& device,
                                                     TLenUnit& lengthUnit, CCEMorvikReflectConfig& config)
    : COtherParametersDialogTabDialog(IDD_PASS_FAIL_PAGE, owner, IDC_PF_SET),
      container(container),
      device(device),
      lengthUnit(lengthUnit),
      config(config)
{}

void CPassFailThresholdsDialog::SetProgramFolder(const CString& folder) { ProgramFolder() = folder; }

// Used for both reading and writing, so the two meet in the same file. Without a folder set, the
// application's own path is the base.
CString CPassFailThresholdsDialog::GetPassFailThresholdsFilePath() const
{
  const CString folder = ProgramFolder().IsEmpty() ? CReflectApplication::GetAppPath() : ProgramFolder();
  return CWindowsPathUtils::AppendRelativePath(folder, CCEMorvikReflectConfig::GetPassFailThresholdsRelativeFilePath());
}

void CPassFailThresholdsDialog::DoDataExchange(CDataExchange* pDX)
{
  COtherParametersDialogTabDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PF_SET, setCombo);
  DDX_Control(pDX, IDC_PF_SPAN, spanCombo);
  DDX_Control(pDX, IDC_PF_LT, lossEdit);
  DDX_Control(pDX, IDC_PF_RT, reflectanceEdit);
  for (size_t unit = 0; unit < kAttenuationEdits; ++unit)
    DDX_Control(pDX, static_cast<int>(kAttenuationEditIds[unit]), attenuationEdits[unit]);
}

// The units' wavelengths come from the engine while the detector may read
// the instrument from its thread: once, under the lock. The page has edits
// for the first four units only; further units keep their limits.
void CPassFailThresholdsDialog::ReadUnitWavelengths()
{
  unitWavelengths.clear();
  // Held until the function returns, so the name query runs under one lock; the lock that Call
  // takes inside is recursive and passes at once.
  CInstrumentAccess access;
  if (!access.IsLocked()) {
    // The list stays empty, so the attenuation rows are hidden and SaveSet leaves those limits
    // untouched.
    LogMessage("The instrument is busy: pass/fail limits shown without units", "");
    return;
  }
  const std::vector<CString> units = device.GetUnits();
  for (size_t unit = 0; unit < units.size() && unit < kAttenuationEdits; ++unit)
    unitWavelengths.push_back(OtdrDevice::GetUnitWavelength(units[unit]));
}

BOOL CPassFailThresholdsDialog::OnInitDialog()
{
  // Must come before the base call, which runs SetupTexts, and that needs the wavelengths to label
  // and hide the rows.
  ReadUnitWavelengths();
  COtherParametersDialogTabDialog::OnInitDialog();
  // Remembered for Apply, which writes the file only if this load succeeded.
  fileRead = container.ReadFromDisk(std::u16string(GetPassFailThresholdsFilePath().GetString()));
  if (!fileRead)
    LogMessage("Pass/fail thresholds file not read: ",
               WideToUtf8String(GetPassFailThresholdsFilePath().GetString()).c_str());
  // The names go in by container index. ShowSet and SaveSet use the list position as that index,
  // so the list must not sort them differently.
  for (size_t i = 0; i < container.GetThresholdsNum(); ++i)
    setCombo.AddString(CString(container.GetName(i).c_str()));
  for (const char16_t* text : kSpanTexts)
    spanCombo.AddString(text);
  lossEdit.SetLimits(-99, 99);
  lossEdit.SetPrecision(2);
  reflectanceEdit.SetLimits(-65, -10);
  reflectanceEdit.SetPrecision(1);
  // The limit is converted because the edits hold values in the display unit, not in the
  // container's.
  const double maxAttenuation = lengthUnit.AttenuationToUnit(kMaxAttenuation);
  for (CNumericalValueEdit& edit : attenuationEdits) {
    edit.SetLimits(0, maxAttenuation);
    edit.SetPrecision(2);
  }
  const std::pair<CNumericalValueEdit*, UINT> prompts[] = {
      {&lossEdit, IDC_PF_LT_LABEL},
      {&reflectanceEdit, IDC_PF_RT_LABEL},
      {&attenuationEdits[0], IDC_PF_CT0_LABEL},
      {&attenuationEdits[1], IDC_PF_CT1_LABEL},
      {&attenuationEdits[2], IDC_PF_CT2_LABEL},
      {&attenuationEdits[3], IDC_PF_CT3_LABEL},
  };
  // The labels already have their final texts here, since the base OnInitDialog has called
  // SetupTexts; each edit takes its label as its prompt.
  for (const auto& [edit, label] : prompts) {
    CString text;
    GetDlgItemText(static_cast<int>(label), text);
    edit->SetPrompt(text);
    edit->SetDialogParent(this);
  }
  if (container.GetThresholdsNum() > 0) {
    const std::u16string active(config.GetPassFailThresholdsName().GetString());
    // A stored name that is no longer in the file falls back to the first set. With no sets at all
    // nothing is selected, and Apply then has no set to save.
    const size_t index = container.HasThresholdsWithName(active) ? container.GetIndexByName(active) : 0;
    setCombo.SetCurSel(static_cast<int>(index));
    ShowSet(index);
  }
  const std::u16string unitText = Utf8ToWideString(lengthUnit.GetAttenuationUnit().c_str());
  for (const UINT id : kAttenuationUnitIds)
    SetDlgItemText(static_cast<int>(id), CString(unitText.c_str()));
  // The font is a member because controls keep only its handle; a local one would be deleted while
  // they still draw with it.
  FATAL_ASSERT(CreateCommonFont(font, 14, 400));
  ApplyFontToChildren(this, &font);
  return FALSE;
}

void CPassFailThresholdsDialog::SetupTexts()
{
  const std::pair<UINT, UINT> labels[] = {
      {IDC_PF_SET_LABEL, IDS_PF_SET},
      {IDC_PF_LT_LABEL, IDS_PF_LT},
      {IDC_PF_RT_LABEL, IDS_PF_RT},
      {IDC_PF_SPAN_LABEL, IDS_PF_SPAN},
  };
  for (const auto& [control, text] : labels) {
    CWnd* label = GetDlgItem(static_cast<int>(control));
    FATAL_ASSERT(label);
    label->SetWindowText(LoadResourceString(text));
  }
  const CString format = LoadResourceString(IDS_PF_ATTENUATION);
  for (size_t unit = 0; unit < kAttenuationEdits; ++unit) {
    CWnd* label = GetDlgItem(static_cast<int>(kAttenuationLabelIds[unit]));
    FATAL_ASSERT(label);
    CString text;
    // The 0 only fills the format for a row that is hidden just below. With two units, rows 0 and
    // 1 show their wavelengths and rows 2 and 3 disappear.
    text.Format(format, unit < unitWavelengths.size() ? static_cast<int>(unitWavelengths[unit]) : 0);
    label->SetWindowText(text);
    // A row for a laser the unit does not have ("for 0 nm") is not shown.
    const int show = unit < unitWavelengths.size() ? SW_SHOW : SW_HIDE;
    for (const UINT id : {kAttenuationLabelIds[unit], kAttenuationEditIds[unit], kAttenuationUnitIds[unit]})
      if (CWnd* control = GetDlgItem(static_cast<int>(id)))
        control->ShowWindow(show);
  }
}

// Overwrites all the edits, so anything typed for the previous set must have gone through SaveSet
// before.
void CPassFailThresholdsDialog::ShowSet(size_t index)
{
  FATAL_ASSERT_TEXT(index < container.GetThresholdsNum(), "index < thresholdsContainer.GetThresholdsNum()");
  const PassFailThresholds& set = container.GetThresholds(index);
  const bool immutable = container.IsImmutable(index);
  lossEdit.SetValue(set.GetLoss());
  reflectanceEdit.SetValue(set.GetReflectance());
  SetReadOnly(lossEdit, immutable);
  SetReadOnly(reflectanceEdit, immutable);
  for (size_t unit = 0; unit < kAttenuationEdits; ++unit) {
    // Every row starts disabled and only rows with a known wavelength are enabled again. The arrow
    // keys and SaveSet both go by the enabled state.
    attenuationEdits[unit].EnableWindow(FALSE);
    GetDlgItem(static_cast<int>(kAttenuationLabelIds[unit]))->EnableWindow(FALSE);
  }
  for (size_t unit = 0; unit < unitWavelengths.size(); ++unit) {
    CNumericalValueEdit& edit = attenuationEdits[unit];
    edit.EnableWindow(TRUE);
    // A wavelength the set does not list shows the default attenuation, and SaveSet then stores it
    // as a pair of its own.
    edit.SetValue(lengthUnit.AttenuationToUnit(set.GetAttenuationThreshold(unitWavelengths[unit])));
    SetReadOnly(edit, immutable);
    GetDlgItem(static_cast<int>(kAttenuationLabelIds[unit]))->EnableWindow(TRUE);
  }
  // A stored value with no entry clears the selection: 5 with the three entries 0 to 2 gives -1 on
  // reading back, and SaveSet then keeps the 5.
  spanCombo.SetCurSel(config.GetSpanBegin());
}

void CPassFailThresholdsDialog::SaveSet(size_t index)
{
  FATAL_ASSERT_TEXT(index < container.GetThresholdsNum(), "index < thresholdsContainer.GetThresholdsNum()");
  // Works on a copy of the stored set, so limits for wavelengths without an edit on this page are
  // carried over, and the container sees a single change.
  PassFailThresholds set = container.GetThresholds(index);
  CString name;
  setCombo.GetLBText(static_cast<int>(index), name);
  // Makes this the active set, the one selected the next time the page opens.
  config.SetPassFailThresholdsName(name);
  // A launch-fibre choice outside the list leaves the stored one.
  if (const int span = spanCombo.GetCurSel(); span >= 0)
    config.SetSpanBegin(span);
  // An edit without a readable number stores 0, here and in the fields below.
  set.SetLoss(ReadNumber(lossEdit).value_or(0));
  set.SetReflectance(ReadNumber(reflectanceEdit).value_or(0));
  for (size_t unit = 0; unit < unitWavelengths.size(); ++unit) {
    CNumericalValueEdit& edit = attenuationEdits[unit];
    if (!edit.IsWindowEnabled())
      continue;
    // The reverse of the conversion in ShowSet; leaving out either one would change the stored
    // limit with each save.
    set.SetAttenuationThreshold(unitWavelengths[unit], lengthUnit.AttenuationFromUnit(ReadNumber(edit).value_or(0)));
  }
  container.SetThresholds(index, set);
}

void CPassFailThresholdsDialog::Apply()
{
  // Runs before the file check, so the set and span choices reach the configuration even when the
  // sets are not written to disk.
  if (const int selected = setCombo.GetCurSel(); selected >= 0)
    SaveSet(static_cast<size_t>(selected));
  // A file that could not be read is not replaced by what the page holds.
  if (!fileRead)
    return;
  if (!container.WriteToDisk(std::u16string(GetPassFailThresholdsFilePath().GetString())))
    ShowMessageById(IDS_PF_WRITE_FAILED, CWnd::GetFocus());
}

void CPassFailThresholdsDialog::ChooseSet(int index)
{
  if (index < 0 || index >= setCombo.GetCount())
    return;
  // Saves the edits under the set still selected. After SetCurSel below, the old index would be
  // gone and ShowSet would have replaced the values.
  if (const int shown = setCombo.GetCurSel(); shown >= 0)
    SaveSet(static_cast<size_t>(shown));
  // Selecting from code sends no change notification, so ShowSet has to be called explicitly.
  setCombo.SetCurSel(index);
  ShowSet(static_cast<size_t>(index));
}

BOOL CPassFailThresholdsDialog::OnArrowKey(ArrowDirection direction)
{
  if (direction != ArrowUp && direction != ArrowDown)
    return FALSE;
  const UINT focused = FocusedControlId();
  constexpr size_t count = std::size(kFocusOrder);
  for (size_t i = 0; i < count; ++i) {
    if (kFocusOrder[i] != focused)
      continue;
    for (size_t step = 1; step < count; ++step) {
      // Adding count before subtracting keeps the unsigned value from wrapping below zero: Up from
      // entry 0 of 8 gives (0 + 8 - 1) % 8 = 7, the span list. With two units, Down from the
      // second attenuation edit at 4 is refused at 5 and 6 and lands on 7.
      const size_t next = direction == ArrowDown ? (i + step) % count : (i + count - step) % count;
      if (FocusControl(kFocusOrder[next]))
        break;
    }
    // The key counts as handled even when no other control could take the focus. If the focus is
    // on none of the listed controls, the FALSE below leaves the key to others.
    return TRUE;
  }
  return FALSE;
}

// Shows the entries in a separate modal list at the given screen position. A cancelled list or an
// index outside the combo box changes nothing, and the focus returns to the combo box in either
// case.
void CPassFailThresholdsDialog::OpenList(CComboBox& combo, int x, int y, bool isSetList)
{
  CMeasListDialog list(this, &combo, x, y, combo.GetCurSel());
  if (list.DoModal() == CMeasListDialog::Chosen && list.chosen >= 0 && list.chosen < combo.GetCount()) {
    // A new set must go through ChooseSet, which saves the current edits and loads the new values;
    // the span has no dependent fields and is read only when saving.
    if (isSetList)
      ChooseSet(list.chosen);
    else
      combo.SetCurSel(list.chosen);
  }
  combo.SetFocus();
}

BOOL CPassFailThresholdsDialog::OnSpaceKey()
{
  const UINT focused = FocusedControlId();
  CRect rect;
  if (focused == IDC_PF_SET) {
    setCombo.GetWindowRect(&rect);
    // The set list opens from the lower edge of its field, the span list further down from the
    // upper edge of its own.
    OpenList(setCombo, rect.left, rect.bottom, true);
    return TRUE;
  }
  if (focused == IDC_PF_SPAN) {
    spanCombo.GetWindowRect(&rect);
    OpenList(spanCombo, rect.left, rect.top, false);
    return TRUE;
  }
  // Space in any other control is not handled here.
  return FALSE;
}
