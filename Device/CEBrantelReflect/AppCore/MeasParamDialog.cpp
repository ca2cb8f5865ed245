/*
 * Runs the screen on which wavelength units are ticked and the mode, range, pulse, resolution and
 * averaging time are chosen, and writes the choices to the engine. Opening fills the tree and the
 * lists from the engine. A new range, time or mode is applied to the current unit and the other
 * lists are read back, while closing and the commands that need the parameters write every unit.
 * kParamUnit selects the unit that the other parameter numbers then refer to. A requested start is
 * only noted here; RunMeasParamDialog carries it out once the dialog has closed.
 */
#include "appcore/MeasParamDialog.h"

#include <algorithm>
#include <array>

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/CoreResources.h"
#include "appcore/EngineParameterSession.h"
#include "appcore/InstrumentLock.h"
#include "appcore/MeasParamResources.h"
#include "appcore/MeasurementPrompts.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/OtherParametersDialog.h"
#include "appcore/SlashSeparatedList.h"
#include "appcore/TMeasure.h"
#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/MeasListDialog.h"
#include "devui/MfcUtils.h"
#include "devui/ProcessingDialog.h"
#include "devui/StringUtils.h"
#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"
#include "win/user.h"

namespace {
constexpr const char* kAssertSource = "MeasParamDialog";

// Engine parameter numbers.
constexpr int32_t kParamUnit = 1;
// Reading a list parameter gives the choices as slash-separated text, while setting the same
// number takes an index into them. The matching kParamCurrent number answers with the text of the
// chosen item.
constexpr int32_t kParamRanges = 2;
constexpr int32_t kParamResolutions = 5;
constexpr int32_t kParamPulses = 6;
constexpr int32_t kParamAveragingCount = 7;
constexpr int32_t kParamTimes = 8;
constexpr int32_t kParamByTime = 9;
constexpr int32_t kParamReceiverMode = 12;
constexpr int32_t kParamAcquisition = 14;
constexpr int32_t kParamUnitEnabled = 15;
constexpr int32_t kParamCurrentUnit = 20;
constexpr int32_t kParamCurrentRange = 21;
constexpr int32_t kParamCurrentResolution = 24;
constexpr int32_t kParamCurrentPulse = 25;
constexpr int32_t kParamCurrentTime = 27;
// What every manual apply writes as the acquisition setting.
constexpr int32_t kManualAcquisition = 2;

// Answers of the parameter determination.
constexpr int32_t kDetermineNoFiber = 0;
constexpr int32_t kDetermineFailed = -1;

// The focus order downwards.
constexpr std::array<UINT, 7> kFocusOrder = {IDC_MP_MODE, IDC_MP_RANGE, IDC_MP_PULSE, IDC_MP_RESOLUTION,
                                             IDC_MP_TIME, IDC_MP_DZ,    IDC_MP_DR};

constexpr COLORREF kComboBackground = RGB(255, 255, 255);
constexpr COLORREF kComboHighlight = RGB(255, 255, 128);

struct LabelRow {
  UINT control;
  UINT string;
};
constexpr LabelRow kLabels[] = {
    {IDC_MP_UNIT_LABEL, IDS_MP_WAVELENGTH},
    {IDC_MP_PULSE_LABEL, IDS_MP_PULSE},
    {IDC_MP_TIME_LABEL, IDS_MP_TIME},
    {IDC_MP_RECEIVER_LABEL, IDS_MP_RECEIVER},
    {IDC_MP_MODE_LABEL, IDS_MP_MODE},
    {IDC_MP_DZ, IDS_MP_DZ},
    {IDC_MP_DR, IDS_MP_DR},
};

// The position in this table is the combo index, so the order must match the values of ModeItem,
// which FillMode and StoreMode use as selections.
const UINT kModeStrings[] = {IDS_MODE_LIVE, IDS_MODE_MANUAL, IDS_MODE_AUTO};

// The items of an engine list, in order, until the first empty one.
std::vector<CString> ListItems(const CString& text)
{
  const SlashSeparatedList list;
  std::vector<CString> items;
  for (int k = 0;; ++k) {
    CString item = list.GetItem(text, k);
    if (item.IsEmpty())
      break;
    items.push_back(item);
  }
  return items;
}

bool StartsWithSlash(const CString& text) { return !text.IsEmpty() && text.GetString()[0] == u'/'; }

// A text that is not in the list gives -1 from FindStringExact, and SetCurSel(-1) then clears the
// selection: a current value the list lacks shows as blank.
void SelectExact(CComboBox& combo, const CString& text) { combo.SetCurSel(combo.FindStringExact(-1, text)); }

// The engine's current unit: the number 702 answers for parameter 20.
int32_t CurrentUnit(EngineParameterSession& engine) { return engine.GetNumber(kParamCurrentUnit).value_or(-1); }
}  // namespace

// A replaceable static: RunOtherParameters calls whatever is set here, and nothing opens when it
// is empty. The flag passed beside the index keeps "no tab asked for" apart from tab 0.
CMeasParamDialog::OtherParametersRunner CMeasParamDialog::otherParametersRunner =
    [](CWnd* parent, CCEMorvikReflectDoc& document, std::optional<int> tab) {
      COtherParametersDialog dialog(parent, document, GetAppConfiguration(), tab.has_value(),
                                    tab.has_value() ? static_cast<size_t>(*tab) : 0);
      dialog.DoModal();
    };

const std::vector<UINT>& CMeasParamDialog::ServiceSequence()
{
  static const std::vector<UINT> sequence = {VK_HOME, VK_LEFT, VK_RIGHT, VK_LEFT, VK_HOME};
  return sequence;
}

IMPLEMENT_DYNAMIC(CMeasParamDialog, CReflectDialog)

BEGIN_MESSAGE_MAP(CMeasParamDialog, CReflectDialog)
ON_NOTIFY_REFLECT(ID_MP_START, &CMeasParamDialog::OnStartKey)
ON_NOTIFY_REFLECT(ID_MP_DETERMINE, &CMeasParamDialog::OnDetermineKey)
ON_NOTIFY_REFLECT(ID_MP_OTHER, &CMeasParamDialog::OnOtherKey)
ON_NOTIFY_REFLECT(ID_MP_PON, &CMeasParamDialog::OnPonKey)
ON_NOTIFY_REFLECT(ID_MP_REINIT, &CMeasParamDialog::OnReinitKey)
END_MESSAGE_MAP()

CMeasParamDialog::CMeasParamDialog(CCEMorvikReflectDoc& document, TLenUnit& lenUnit)
    : CReflectDialog(IDD_MEAS_PARAMS, nullptr, document), lenUnit(lenUnit)
{
  serviceCatcher.SetCombination(ServiceSequence());
}

CMeasParamDialog::~CMeasParamDialog() = default;

void CMeasParamDialog::DoDataExchange(CDataExchange* pDX)
{
  CReflectDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MP_UNIT_TREE, unitTree);
  DDX_Control(pDX, IDC_MP_MODE, modeCombo);
  DDX_Control(pDX, IDC_MP_RANGE, rangeCombo);
  DDX_Control(pDX, IDC_MP_PULSE, pulseCombo);
  DDX_Control(pDX, IDC_MP_RESOLUTION, resolutionCombo);
  DDX_Control(pDX, IDC_MP_TIME, timeCombo);
  DDX_Control(pDX, IDC_MP_DZ, dzRadio);
  DDX_Control(pDX, IDC_MP_DR, drRadio);
}

CString LabelWithUnit(const CString& label, const CString& unit)
{
  // A format gets the unit as its argument; the library's own texts end in
  // the kilometre's unit after ", ", which gives way to the one in use.
  if (label.Find(u"%s") >= 0)
    return FormatString(label, unit.GetString());
  // "Range, km" with the unit "mi" becomes "Range, mi". A label without a comma, or an empty unit,
  // leaves the text as it is.
  const int comma = label.ReverseFind(u',');
  if (comma < 0 || unit.IsEmpty())
    return label;
  return label.Left(comma) + u", " + unit;
}

void CMeasParamDialog::SetupControls()
{
  // The font is created once; a repeated call reuses it and only sets the font and the texts
  // again.
  if (labelFont.GetSafeHandle() == nullptr)
    FATAL_ASSERT(CreateCommonFont(labelFont, 14, 400));
  ApplyFontToChildren(this, &labelFont);
  for (const LabelRow& row : kLabels)
    SetDlgItemText(row.control, LoadResourceString(row.string));
  // The labels name the units in use.
  SetDlgItemText(IDC_MP_RANGE_LABEL, LabelWithUnit(LoadResourceString(IDS_MP_RANGE), GetLenUnitName(lenUnit)));
  // A null name becomes an empty unit, for which LabelWithUnit returns a label without %s
  // unchanged.
  const CString smallUnit(Utf8ToWideString(lenUnit.GetSmallUnitName() ? lenUnit.GetSmallUnitName() : "").c_str());
  SetDlgItemText(IDC_MP_RESOLUTION_LABEL, LabelWithUnit(LoadResourceString(IDS_MP_RESOLUTION), smallUnit));
}

BOOL CMeasParamDialog::OnInitDialog()
{
  CReflectDialog::OnInitDialog();
  // Not drawn (the screen has no caption bar); it names the window.
  SetWindowText(u"Measurement parameters");
  {
    // The three steps depend on each other: the units must be in the tree before one can be
    // selected, and the lists are read for the selected unit. The session ends with this block,
    // before the focus moves.
    EngineParameterSession engine;
    FillUnitTree(engine);
    SelectInitialUnit(engine);
    Refill(engine, SkipNothing);
    const bool deadZone = engine.GetFlag(kParamReceiverMode);
    dzRadio.SetCheck(deadZone ? BST_CHECKED : BST_UNCHECKED);
    drRadio.SetCheck(deadZone ? BST_UNCHECKED : BST_CHECKED);
  }
  FocusTreeItem(false);
  GetLayouter().FitToScreen();
  // FALSE keeps the focus that FocusTreeItem has set; TRUE would let the dialog put it on its
  // first control.
  return FALSE;
}

MenuKeys CMeasParamDialog::CreateMenuKeys()
{
  startKey = AddStandardMenuKey(ID_MP_START, ID_MP_START);
  determineKey = AddStandardMenuKey(ID_MP_DETERMINE, ID_MP_DETERMINE);
  otherKey = AddStandardMenuKey(ID_MP_OTHER, ID_MP_OTHER);
  ponKey = AddStandardMenuKey(ID_MP_PON, ID_MP_PON);
  // Both reinit keys send the same command, so OnReinitKey serves either one. They are created
  // here but left out of the returned set; ReplaceMenuKey brings them in later.
  reinitKey = AddTextMenuKey(ID_MP_REINIT, CString(u"Reinit\nOTDR"));
  reinitMarkedKey = AddTextMenuKey(ID_MP_REINIT, CString(u"Reinit(*)\nOTDR"));
  return {startKey, determineKey, otherKey, ponKey};
}

// The state is not stored anywhere: it is read from the key the bar shows at the moment, so it
// follows each ReplaceMenuKey by itself. The null checks cover a call before CreateMenuKeys.
CMeasParamDialog::KeySetState CMeasParamDialog::GetKeySetState() const
{
  if (reinitMarkedKey != nullptr && IsCurrentMenuKey(reinitMarkedKey))
    return MarkedServiceKeys;
  if (reinitKey != nullptr && IsCurrentMenuKey(reinitKey))
    return ServiceKeys;
  return NormalKeys;
}

CComboBox& CMeasParamDialog::GetCombo(UINT controlId)
{
  switch (controlId) {
  case IDC_MP_MODE:
    return modeCombo;
  case IDC_MP_RANGE:
    return rangeCombo;
  case IDC_MP_PULSE:
    return pulseCombo;
  case IDC_MP_RESOLUTION:
    return resolutionCombo;
  default:
    FATAL_ASSERT(controlId == IDC_MP_TIME);
    return timeCombo;
  }
}

bool CMeasParamDialog::IsMeasurementRunning() const
{
  const OtdrDeviceManager* manager = FindAppDeviceManager();
  // No device manager, or a manager without a measurer, counts as no measurement running.
  const TMeasure* measure = manager != nullptr ? manager->GetMeasurer() : nullptr;
  return measure != nullptr && measure->IsRunning();
}

void CMeasParamDialog::UpdateCaption()
{
  CReflectDialog::UpdateCaption();
  const BOOL enable = IsMeasurementRunning() ? FALSE : TRUE;
  for (CMenuKey* key : {startKey, determineKey, otherKey, ponKey})
    if (key != nullptr && key->m_hWnd != nullptr)
      key->EnableWindow(enable);
}

// --- opening ---

void CMeasParamDialog::FillUnitTree(EngineParameterSession& engine)
{
  unitTree.DeleteAllItems();
  CString names = engine.GetText(kParamUnit);
  // The separator in front starts no item; the engine may have put one there.
  if (!StartsWithSlash(names))
    names = CString(u"/") + names;
  const std::vector<CString> units = ListItems(names);
  for (size_t i = 0; i < units.size(); ++i) {
    HTREEITEM item = unitTree.InsertItem(units[i]);
    // The item data is the engine's index of the unit. It equals the item's position in the tree,
    // and the apply methods rely on that too.
    unitTree.SetItemData(item, static_cast<DWORD_PTR>(i));
    // The enabled flag is read for the current unit, so each unit is made current first. The loop
    // leaves the last unit current; SelectInitialUnit then sets the proper one.
    engine.Set(kParamUnit, static_cast<int32_t>(i));
    unitTree.SetCheck(item, engine.GetFlag(kParamUnitEnabled) ? TRUE : FALSE);
  }
}

void CMeasParamDialog::SelectInitialUnit(EngineParameterSession& engine)
{
  // With several units ticked the last one becomes current, the same rule as in ApplyEveryUnit.
  // With none ticked this falls back to unit 0.
  HTREEITEM last = LastTickedItem();
  const int32_t current = last != nullptr ? static_cast<int32_t>(unitTree.GetItemData(last)) : 0;
  engine.Set(kParamUnit, current);
}

// --- the lists ---

void CMeasParamDialog::Refill(EngineParameterSession& engine, RefillSkip skip)
{
  // The skipped part is normally the one just changed, whose selection should not be rebuilt.
  // SkipTime also leaves out the pulse and resolution lists, and SkipNothing reads everything.
  if (skip != SkipRange)
    FillRange(engine);
  if (skip != SkipTime) {
    FillTime(engine);
    FillList(engine, pulseCombo, kParamPulses, kParamCurrentPulse);
    FillList(engine, resolutionCombo, kParamResolutions, kParamCurrentResolution);
  }
  if (skip != SkipMode)
    FillMode();
}

void CMeasParamDialog::FillList(EngineParameterSession& engine, CComboBox& combo, int32_t listParameter,
                                int32_t currentParameter)
{
  // The choices and the current choice come from two different parameters, both answered for the
  // engine's current unit. The old items go first because the new list may differ in length and
  // content.
  combo.ResetContent();
  for (const CString& item : ListItems(engine.GetText(listParameter)))
    combo.AddString(item);
  SelectExact(combo, engine.GetText(currentParameter));
}

void CMeasParamDialog::FillRange(EngineParameterSession& engine)
{
  FillList(engine, rangeCombo, kParamRanges, kParamCurrentRange);
}

void CMeasParamDialog::FillTime(EngineParameterSession& engine)
{
  timeCombo.ResetContent();
  // This entry takes index 0, so the engine's time k stands at combo index k + 1; ApplyUnit takes
  // the 1 off again.
  timeCombo.AddString(LoadResourceString(IDS_MP_MINIMUM_TIME));
  // Must be read before averaging by time is switched on below, or it would no longer tell how the
  // engine was set and the minimum time could not be shown as selected.
  const bool byTime = engine.GetFlag(kParamByTime);
  // The engine gives its time list only while averaging by time is on; it
  // stays on until the next apply.
  engine.Set(kParamByTime, 1);
  for (const CString& item : ListItems(engine.GetText(kParamTimes)))
    timeCombo.AddString(item);
  if (byTime)
    SelectExact(timeCombo, engine.GetText(kParamCurrentTime));
  else
    timeCombo.SetCurSel(0);
}

void CMeasParamDialog::FillMode()
{
  modeCombo.ResetContent();
  for (UINT string : kModeStrings)
    modeCombo.AddString(LoadResourceString(string));
  const CCEMorvikReflectConfig& config = GetAppConfiguration();
  // Live wins if both settings are on, and manual is what remains when neither is. StoreMode never
  // leaves both on, since it compares one selection with each mode.
  const ModeItem mode =
      config.GetLiveModeMeasEnabled() ? ModeLive : (config.GetAutoModeMeasEnabled() ? ModeAuto : ModeManual);
  modeCombo.SetCurSel(mode);
  EnableForMode(mode);
}

// Auto closes the lists and the receiver radios, live closes only the time, and manual opens
// everything. The arrow keys follow this, because MoveFocusFrom passes over disabled controls.
void CMeasParamDialog::EnableForMode(ModeItem mode)
{
  const BOOL manualLists = mode == ModeAuto ? FALSE : TRUE;
  for (CWnd* control : std::initializer_list<CWnd*>{&rangeCombo, &pulseCombo, &resolutionCombo, &dzRadio, &drRadio})
    control->EnableWindow(manualLists);
  timeCombo.EnableWindow(mode == ModeManual ? TRUE : FALSE);
}

// --- writing back ---

void CMeasParamDialog::StoreMode()
{
  CCEMorvikReflectConfig& config = GetAppConfiguration();
  const int mode = modeCombo.GetCurSel();
  config.SetLiveModeMeasEnabled(mode == ModeLive);
  config.SetAutoModeMeasEnabled(mode == ModeAuto);
}

// Writes to whichever unit the caller has made current in the engine; item supplies only the tick.
// The lists are shared by all units, so a full apply gives each unit the same range, pulse,
// resolution and time.
void CMeasParamDialog::ApplyUnit(EngineParameterSession& engine, HTREEITEM item, bool everyUnit)
{
  engine.Set(kParamUnitEnabled, unitTree.GetCheck(item) ? 1 : 0);
  // The mode comes from the configuration, not from the combo, so StoreMode has to run before this
  // method. In auto mode the list choices are not written at all.
  if (!GetAppConfiguration().GetAutoModeMeasEnabled()) {
    engine.Set(kParamRanges, rangeCombo.GetCurSel());
    engine.Set(kParamPulses, pulseCombo.GetCurSel());
    engine.Set(kParamResolutions, resolutionCombo.GetCurSel());
    engine.Set(kParamByTime, 1);
    engine.Set(kParamAcquisition, kManualAcquisition);
    // Index 3 selects the engine's time 2. Index 0, the minimum time, turns averaging by time off
    // and sets the averaging count to 0. With nothing selected the index is -1: no time is written
    // and averaging by time stays on.
    const int time = timeCombo.GetCurSel();
    if (time > 0) {
      engine.Set(kParamByTime, 1);
      engine.Set(kParamTimes, time - 1);
    } else if (time == 0) {
      engine.Set(kParamByTime, 0);
      engine.Set(kParamAveragingCount, 0);
    }
  }
  // The receiver mode and the Store belong to the full apply only; a change in one list does not
  // write them.
  if (everyUnit) {
    engine.Set(kParamReceiverMode, dzRadio.GetCheck() == BST_CHECKED ? 1 : 0);
    engine.Store();
  }
}

void CMeasParamDialog::ApplyCurrentUnit(EngineParameterSession& engine)
{
  // A run started by the auto-mode start owns the parameters until it ends.
  if (Document().autoMode)
    return;
  StoreMode();
  const int32_t current = CurrentUnit(engine);
  const std::vector<HTREEITEM> items = TreeItems();
  // CurrentUnit gives -1 when the engine has no answer, and the tree may hold no items. In either
  // case only the mode has been stored and no unit is written.
  if (current >= 0 && static_cast<size_t>(current) < items.size())
    ApplyUnit(engine, items[static_cast<size_t>(current)], false);
}

void CMeasParamDialog::ApplyEveryUnit(EngineParameterSession& engine)
{
  if (Document().autoMode)
    return;
  StoreMode();
  // With no unit ticked the engine keeps the unit it has.
  const int32_t before = CurrentUnit(engine);
  const std::vector<HTREEITEM> items = TreeItems();
  for (size_t i = 0; i < items.size(); ++i) {
    // ApplyUnit has no unit argument for the engine, so the unit is selected here. This overwrites
    // the engine's own selection, which is why it was read into before.
    engine.Set(kParamUnit, static_cast<int32_t>(i));
    ApplyUnit(engine, items[i], true);
  }
  HTREEITEM last = LastTickedItem();
  // With units 0 and 2 of four ticked, the loop ends on unit 3 and unit 2 is then made current.
  // With none ticked, the unit read before the loop comes back.
  const int32_t current = last != nullptr ? static_cast<int32_t>(unitTree.GetItemData(last)) : before;
  if (current >= 0)
    engine.Set(kParamUnit, current);
  // The Store calls inside the loop ran before the final unit was selected, so that choice needs
  // one of its own.
  engine.Store();
}

// --- changes ---

void CMeasParamDialog::OnComboChanged(UINT controlId)
{
  EngineParameterSession engine;
  switch (controlId) {
  case IDC_MP_RANGE:
    ApplyCurrentUnit(engine);
    // Sent again because the apply writes the pulse and resolution indexes after the range; this
    // makes the range the last choice the engine gets before the other lists are read back.
    engine.Set(kParamRanges, rangeCombo.GetCurSel());
    Refill(engine, SkipRange);
    break;
  case IDC_MP_TIME:
    ApplyCurrentUnit(engine);
    Refill(engine, SkipTime);
    break;
  case IDC_MP_MODE: {
    ApplyCurrentUnit(engine);
    const CCEMorvikReflectConfig& config = GetAppConfiguration();
    // Taken back from the configuration because ApplyCurrentUnit returns without storing the mode
    // during an auto-mode run. The combo then returns to the mode in force.
    const ModeItem mode =
        config.GetLiveModeMeasEnabled() ? ModeLive : (config.GetAutoModeMeasEnabled() ? ModeAuto : ModeManual);
    modeCombo.SetCurSel(mode);
    EnableForMode(mode);
    Refill(engine, SkipMode);
    break;
  }
  default:
    // Pulse width and resolution reach the engine with the next apply.
    break;
  }
}

// Keeps the ticked units within one group. With units 0 and 1 ticked in one group, ticking unit 2
// of another clears both, makes 2 the engine's current unit and refills the lists for it.
void CMeasParamDialog::ToggleSelectedUnit()
{
  HTREEITEM toggled = unitTree.GetSelectedItem();
  if (toggled == nullptr)
    return;
  const bool nowTicked = !unitTree.GetCheck(toggled);
  unitTree.SetCheck(toggled, nowTicked ? TRUE : FALSE);
  EngineParameterSession engine;
  const std::optional<CString> group = engine.GetUnitGroup(static_cast<int32_t>(unitTree.GetItemData(toggled)));
  int ticked = 0;
  bool cleared = false;
  int32_t remembered = 0;
  const std::vector<HTREEITEM> items = TreeItems();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!unitTree.GetCheck(items[i]))
      continue;
    // Counts the units that are about to be cleared as well, so a count of 1 means that no other
    // unit was ticked.
    ++ticked;
    // Optional values are compared, so two units for which the engine gives no group count as the
    // same group.
    if (engine.GetUnitGroup(static_cast<int32_t>(i)) != group) {
      // Measured apart from the toggled unit: it goes.
      unitTree.SetCheck(items[i], FALSE);
      cleared = true;
    } else {
      remembered = static_cast<int32_t>(i);
    }
  }
  // The lists are read again when the group has changed or when the first unit is ticked. Adding a
  // second unit of the same group leaves the lists and the engine's current unit alone.
  if (cleared || (ticked == 1 && nowTicked)) {
    engine.Set(kParamUnit, remembered);
    Refill(engine, SkipNothing);
  }
}

// --- closing and commands ---

bool CMeasParamDialog::AnyUnitTicked() const { return LastTickedItem() != nullptr; }

bool CMeasParamDialog::CheckUnitTicked()
{
  if (AnyUnitTicked())
    return true;
  ShowMessage(IDS_MP_NO_WAVELENGTH);
  unitTree.SetFocus();
  return false;
}

bool CMeasParamDialog::ApplyAndClose()
{
  // Without the engine's units (no engine, or the instrument busy with a
  // run) there is nothing to choose and nothing to write.
  if (unitTree.GetCount() > 0) {
    // On false the dialog stays open, and OnStartKey does not note a start.
    if (!CheckUnitTicked())
      return false;
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    {
      EngineParameterSession engine;
      ApplyEveryUnit(engine);
    }
    ::SetCursor(previous);
  }
  // Set before EndDialog, so that a further OK or start key handled while the dialog is closing
  // does not write the units again.
  closed = true;
  EndDialog(IDOK);
  return true;
}

void CMeasParamDialog::OnOK()
{
  if (!closed)
    ApplyAndClose();
}

BOOL CMeasParamDialog::OnEscapeKey()
{
  // Escape does not discard anything: it writes the units and closes just as OK does, and it stays
  // on the screen when no unit is ticked.
  OnOK();
  return TRUE;
}

void CMeasParamDialog::OnStartKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  // The meaning of the start key follows the key set shown. With the reinit key up it requests the
  // service mode instead of a run and marks the key; once marked, further presses do nothing.
  switch (GetKeySetState()) {
  case MarkedServiceKeys:
    return;
  case ServiceKeys: {
    EngineParameterSession engine;
    ApplyEveryUnit(engine);
    engine.RequestServiceMode();
    ReplaceMenuKey(reinitKey, reinitMarkedKey);
    return;
  }
  case NormalKeys:
    break;
  }
  if (IsMeasurementRunning() || closed)
    return;
  // The run starts once the screen is gone (RunMeasParamDialog), from the
  // screen beneath, as the measure key starts it there.
  if (ApplyAndClose())
    startRequested = true;
}

void CMeasParamDialog::OnDetermineKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  if (!IsMeasurementRunning())
    DetermineParameters();
}

void CMeasParamDialog::DetermineParameters()
{
  if (!CheckUnitTicked())
    return;
  EngineParameterSession engine;
  // The ticks and choices on the screen must reach the engine first, since the determination runs
  // in the same session on what the engine holds.
  ApplyEveryUnit(engine);
  ProcessingDialogHolder processing;
  CreateEmptyProcessingDialog(processing, CWnd::GetForegroundWindow());
  // Without the entry the instrument found no fibre.
  const int32_t answer = engine.DetermineParameters().value_or(kDetermineNoFiber);
  CloseProcessingDialog(std::move(processing));
  // An answer other than 0 and -1 counts as success; the lists are then read again to show the
  // values the engine now has. After either message they stay as they were.
  if (answer == kDetermineNoFiber)
    ShowMessage(IDS_MP_NO_FIBER);
  else if (answer == kDetermineFailed)
    ShowMessage(IDS_AUTO_MEASUREMENT_ERROR);
  else
    Refill(engine, SkipNothing);
  unitTree.SetFocus();
}

void CMeasParamDialog::OnOtherKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  RunOtherParameters(std::nullopt);
}

void CMeasParamDialog::OnPonKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  RunOtherParameters(kPonTab);
}

void CMeasParamDialog::RunOtherParameters(std::optional<int> tab)
{
  if (IsMeasurementRunning())
    return;
  {
    EngineParameterSession engine;
    // Written first, so that the other dialog opens on an engine that already holds this screen's
    // choices.
    ApplyEveryUnit(engine);
  }
  // The other dialog takes the lock for its own calls.
  if (otherParametersRunner)
    otherParametersRunner(this, Document(), tab);
  unitTree.SetFocus();
}

void CMeasParamDialog::OnReinitKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  ReinitialiseOtdr();
}

void CMeasParamDialog::ReinitialiseOtdr()
{
  ProcessingDialogHolder processing;
  CreateEmptyProcessingDialog(processing, this);
  if (OtdrDeviceManager* manager = FindAppDeviceManager()) {
    // The detector reads the power through the same engine.
    CInstrumentAccess access;
    if (access.IsLocked())
      manager->InitOtdr();
  }
  CloseProcessingDialog(std::move(processing));
  // Takes the mark off, so that the start key can request the service mode again.
  if (GetKeySetState() == MarkedServiceKeys)
    ReplaceMenuKey(reinitMarkedKey, reinitKey);
}

void CMeasParamDialog::OnServiceSequence()
{
  switch (GetKeySetState()) {
  case NormalKeys:
    // The reinit key takes the place of the PON key, and entering the same sequence again swaps it
    // back.
    ReplaceMenuKey(ponKey, reinitKey);
    break;
  case ServiceKeys:
    ReplaceMenuKey(reinitKey, ponKey);
    break;
  case MarkedServiceKeys:
    // Neither key of the swap is shown: the marked key stays.
    break;
  }
}

void CMeasParamDialog::ShowMessage(UINT stringId) { GetMeasurementPrompts().showMessage(stringId); }

// --- keys ---

BOOL CMeasParamDialog::OnKeyDownPreview(UINT key)
{
  // The catcher sees every key passed here. Only the key that completes the sequence is reported
  // as handled; the ones before it return FALSE, and Reset makes the next attempt begin afresh.
  serviceCatcher.OnKeyDown(key);
  if (!serviceCatcher.IsCombinationPressed())
    return FALSE;
  serviceCatcher.Reset();
  OnServiceSequence();
  return TRUE;
}

BOOL CMeasParamDialog::OnArrowKey(ArrowDirection direction)
{
  CWnd* focus = GetFocus();
  const bool inTree = focus == &unitTree;
  switch (direction) {
  case ArrowLeft:
    // Left inside the tree, like Right outside it, is not taken here and stays with the control
    // that has the focus.
    if (inTree)
      return FALSE;
    unitTree.SetFocus();
    return TRUE;
  case ArrowRight:
    if (!inTree)
      return FALSE;
    modeCombo.SetFocus();
    return TRUE;
  case ArrowUp:
  case ArrowDown:
    break;
  }
  const bool down = direction == ArrowDown;
  if (inTree) {
    HTREEITEM selected = unitTree.GetSelectedItem();
    HTREEITEM next = selected == nullptr
                         ? nullptr
                         : (down ? unitTree.GetNextSiblingItem(selected) : unitTree.GetPrevSiblingItem(selected));
    // With nothing selected next is null as well, so the focus leaves the tree as it does at its
    // ends. Going down it enters at the range although kFocusOrder begins with the mode, which is
    // reached by Right from the tree or by Up from the range.
    if (next != nullptr) {
      unitTree.SelectItem(next);
      return TRUE;
    }
    // Past the first item to the receiver mode, past the last to the range.
    MoveFocusFrom(down ? IDC_MP_RANGE : IDC_MP_DR, down, true);
    return TRUE;
  }
  // No focused window gives 0, which MoveFocusFrom treats as a control outside its order.
  const int control = focus != nullptr ? focus->GetDlgCtrlID() : 0;
  MoveFocusFrom(static_cast<UINT>(control), down, false);
  return TRUE;
}

void CMeasParamDialog::MoveFocusFrom(UINT control, bool down, bool including)
{
  // A control that is not in the order starts just outside it: -1 going down, 7 going up. The
  // single step below then lands on the first entry or on the last, index 6.
  const auto* at = std::find(kFocusOrder.begin(), kFocusOrder.end(), control);
  int index = at == kFocusOrder.end() ? (down ? -1 : static_cast<int>(kFocusOrder.size()))
                                      : static_cast<int>(at - kFocusOrder.begin());
  // With including the search begins at the control itself, so it is taken if enabled; otherwise
  // the loop goes on to the next enabled one.
  if (!including || at == kFocusOrder.end())
    index += down ? 1 : -1;
  // In auto mode only the mode list is enabled, so Down from it finds nothing, runs off the end
  // and returns to the tree.
  for (; index >= 0 && index < static_cast<int>(kFocusOrder.size()); index += down ? 1 : -1) {
    CWnd* next = GetDlgItem(kFocusOrder[static_cast<size_t>(index)]);
    if (next != nullptr && next->IsWindowEnabled()) {
      next->SetFocus();
      return;
    }
  }
  // Past either end of the controls: the unit tree.
  FocusTreeItem(!down);
}

void CMeasParamDialog::FocusTreeItem(bool last)
{
  unitTree.SetFocus();
  // The search for the last item starts at the first visible one and follows the siblings to the
  // end. An empty tree gives null here and receives just the focus.
  HTREEITEM item = unitTree.GetFirstVisibleItem();
  if (last)
    for (HTREEITEM next = item; next != nullptr; next = unitTree.GetNextSiblingItem(next))
      item = next;
  if (item != nullptr)
    unitTree.SelectItem(item);
}

BOOL CMeasParamDialog::OnSpaceKey()
{
  CWnd* focus = GetFocus();
  if (focus == &unitTree) {
    ToggleSelectedUnit();
    return TRUE;
  }
  // The popup list replaces the combo's own drop-down, so Space has to be caught for each of the
  // five lists.
  for (CColorCombo* combo : {&modeCombo, &rangeCombo, &pulseCombo, &resolutionCombo, &timeCombo}) {
    if (focus == combo) {
      OpenPopupList(*combo);
      return TRUE;
    }
  }
  // A radio button's own handling.
  return FALSE;
}

void CMeasParamDialog::OpenPopupList(CColorCombo& combo)
{
  CRect rect;
  combo.GetWindowRect(&rect);
  const COLORREF background = combo.GetBackgroundColor();
  combo.SetBackgroundColor(kComboHighlight);
  CMeasListDialog list(this, &combo, rect.left - kPopupLeftOffset, rect.top, combo.GetCurSel());
  // The index is checked against the combo's count before it is used; otherwise the selection
  // stays as it was.
  if (list.DoModal() == CMeasListDialog::Chosen && list.chosen >= 0 && list.chosen < combo.GetCount())
    combo.SetCurSel(list.chosen);
  // A cancelled list still runs the change rule.
  OnComboChanged(static_cast<UINT>(combo.GetDlgCtrlID()));
  combo.SetFocus();
  // If the colour saved above was already the highlight, putting it back would leave the combo
  // marked for good, so the plain background is used instead.
  combo.SetBackgroundColor(background == kComboHighlight ? kComboBackground : background);
}

BOOL CMeasParamDialog::OnStylusDown(const MSG& msg)
{
  if (msg.hwnd != unitTree.m_hWnd)
    return CReflectDialog::OnStylusDown(msg);
  // The coordinates are signed 16-bit halves of lParam: without the casts to short, -1 would
  // arrive as 65535 and the hit test would look in the wrong place.
  const CPoint point(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
  HTREEITEM item = unitTree.HitTest(point);
  if (item == nullptr)
    return CReflectDialog::OnStylusDown(msg);
  unitTree.SetFocus();
  unitTree.SelectItem(item);
  // ToggleSelectedUnit works on the selection, so the item under the stylus must be selected
  // first.
  ToggleSelectedUnit();
  return TRUE;
}

// --- tree helpers ---

std::vector<HTREEITEM> CMeasParamDialog::TreeItems() const
{
  std::vector<HTREEITEM> items;
  // Walking the root items is enough because FillUnitTree inserts each unit without a parent. The
  // positions in the result therefore match the engine's unit indexes.
  for (HTREEITEM item = unitTree.GetRootItem(); item != nullptr; item = unitTree.GetNextSiblingItem(item))
    items.push_back(item);
  return items;
}

HTREEITEM CMeasParamDialog::LastTickedItem() const
{
  HTREEITEM last = nullptr;
  for (HTREEITEM item : TreeItems())
    if (unitTree.GetCheck(item))
      last = item;
  return last;
}

void RunMeasParamDialog(CCEMorvikReflectDoc& document, CWnd* screen)
{
  // The global length unit must exist before the screen opens, since it is dereferenced for the
  // dialog's labels.
  FATAL_ASSERT_TEXT(LenUnit != nullptr, "LenUnit");
  CMeasParamDialog dialog(document, *LenUnit);
  // Closing with OK is not enough: Escape ends that way too. Only the start key sets the request,
  // and only after the units have been written.
  const bool start = dialog.DoModal() == IDOK && dialog.IsStartRequested();
  // The window that was active before (the main menu or its fast menu) has
  // hidden itself meanwhile: the keys go back to the screen beneath.
  CWnd* active = CWnd::GetActiveWindow();
  // A visible active window keeps the keys; the screen is brought forward only when there is none
  // or it is hidden.
  if (screen != nullptr && screen->m_hWnd != nullptr && screen->IsWindowVisible() &&
      (active == nullptr || !active->IsWindowVisible()))
    screen->SetForegroundWindow();
  // The dialog and its engine sessions are finished by now, and the screen beneath has been
  // brought forward where needed, before the run begins.
  if (start)
    document.OnMeasureKey();
}
