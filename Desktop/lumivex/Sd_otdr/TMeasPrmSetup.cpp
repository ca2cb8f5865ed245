/*
 * Connects the measurement page's combo boxes, edits and ribbon actions to one parameter set per
 * laser. Activate loads the sets from the laser file and fills the controls; a change handler then
 * writes to the set at Current, refills the lists that depend on it and passes the choice on to
 * lasers of the same group. Deactivate saves the sets and the measurement record. Sets,
 * ResolutionMaps and the laser numbers of the unit share one index, and Selected counts the sets
 * whose WLFlag is on. Laser actions have to be added before Activate, which hands them out to the
 * lasers.
 */
#include "TMeasPrmSetup.h"

#include <windows.h>

#include <cstring>

#include "TMeasPrmRules.h"
#include "TParametersMF.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/StringFormat.h"
#include "Vcl_util/TOTDR.h"
#include "Vcl_util/TStringResource.h"
#include "otdr_unit/TUnitOTDR.h"
#include "vcl/AnsiString.h"
#include "vcl/TStringList.h"

namespace {

vcl::UnicodeString Wide(const std::string& text) { return vcl::AnsiString(text.c_str()).ToUnicode(); }
std::string Narrow(const vcl::UnicodeString& text) { return vcl::AnsiString(text).c_str(); }

// Gives an empty text while no string resource is loaded, so messages can still be shown.
vcl::UnicodeString Text(int id)
{
  return StringResource != nullptr ? StringResource->GetString(id) : vcl::UnicodeString();
}

// Handlers of controls the page changes itself stay quiet meanwhile.
class TFilling {
public:
  // A depth instead of a flag, because fills nest: FillPage calls FillAveraging, which has its own
  // guard, and the handlers must stay quiet until the outermost one ends.
  explicit TFilling(int& depth) : depth_(depth) { ++depth_; }
  ~TFilling() { --depth_; }
  TFilling(const TFilling&) = delete;
  TFilling& operator=(const TFilling&) = delete;

private:
  int& depth_;
};

// Shared by the handlers bound in this file, which act only while it is zero. Without it, setting
// a control's value from code would be taken for a user's choice.
int FillDepth = 0;

// Lasers with the same CN text form a group; they can be selected together and share their
// settings.
bool SameGroup(const TLaserRecord& a, const TLaserRecord& b) { return std::strcmp(a.CN.c_str(), b.CN.c_str()) == 0; }

}  // namespace

// Held in a replaceable function, so another way of showing messages can be put in place of the
// modal box.
std::function<void(const vcl::UnicodeString&, const vcl::UnicodeString&, unsigned)> TMeasPrmSetup::ShowBox =
    [](const vcl::UnicodeString& text, const vcl::UnicodeString& caption, unsigned flags) {
      MessageBoxW(GetActiveWindow(), reinterpret_cast<const WCHAR*>(text.c_str()),
                  reinterpret_cast<const WCHAR*>(caption.c_str()), flags);
    };

// --- the combo box as a list of the rules

void TComboParamList::ClearItems()
{
  // A list without a box ignores changes and reads as empty, with selection -1, so the rules can
  // run while some controls are not bound.
  if (Box != nullptr)
    Box->Items()->Clear();
}

void TComboParamList::AddItem(const std::string& text)
{
  if (Box != nullptr)
    Box->Items()->Add(Wide(text));
}

int TComboParamList::ItemCount() const { return Box != nullptr ? Box->Items()->Count() : 0; }

std::string TComboParamList::ItemText(int i) const
{
  return Box != nullptr && i >= 0 && i < ItemCount() ? Narrow(Box->Items()->Strings(i)) : std::string();
}

void TComboParamList::ReplaceItem(int i, const std::string& text)
{
  if (Box == nullptr || i < 0 || i >= ItemCount())
    return;
  // Read before the item is rewritten and set again afterwards, so the choice stays at its
  // position even if replacing the string drops it.
  const int selected = Box->ItemIndex();
  Box->Items()->SetStrings(i, Wide(text));
  Box->SetItemIndex(selected);
}

int TComboParamList::SelectedIndex() const { return Box != nullptr ? Box->ItemIndex() : -1; }

void TComboParamList::SelectIndex(int i)
{
  // A position past the end picks the last item, a negative one leaves the selection alone: 7
  // among 5 items selects 4.
  if (Box != nullptr && i >= 0 && ItemCount() > 0)
    Box->SetItemIndex(i < ItemCount() ? i : ItemCount() - 1);
}

std::string TComboParamList::ShownText() const { return Box != nullptr ? Narrow(Box->Text()) : std::string(); }

void TComboParamList::ShowText(const std::string& text)
{
  if (Box == nullptr)
    return;
  const vcl::UnicodeString shown = Wide(text);
  // A list without an edit shows only its items: a text none of them holds
  // (AUTO) takes the place of the chosen item, or is the only one; filling
  // the list again brings the values back.
  if (Box->Style() == vcl::csDropDownList && Box->Items()->IndexOf(shown) < 0) {
    // The shown text overwrites a list value here, so the list no longer matches the set until it
    // is filled again.
    const int at = Box->ItemIndex();
    if (at >= 0) {
      Box->Items()->SetStrings(at, shown);
      Box->SetItemIndex(at);
    } else {
      Box->SetItemIndex(Box->Items()->Add(shown));
    }
    return;
  }
  Box->SetText(shown);
}

void TComboParamList::EnableList(bool enabled)
{
  if (Box != nullptr)
    Box->SetEnabled(enabled);
}

// --- the page

TMeasPrmSetup::TMeasPrmSetup(TOTDR* instrument) : Instrument(instrument) {}

// The handlers capture this object, and the controls can outlive it; they are detached so that a
// later click does not call into a destroyed page.
TMeasPrmSetup::~TMeasPrmSetup()
{
  for (TComboParamList* list :
       {&RangeList, &L1List, &L2List, &ResolutionList, &PulseList, &TimeList, &CountList, &RefreshList})
    if (list->Box != nullptr) {
      list->Box->OnChange = nullptr;
      list->Box->OnExit = nullptr;
    }
  if (cbxUnit != nullptr)
    cbxUnit->OnChange = nullptr;
  for (vcl::TRxSpinEdit* edit : {EditBC, EditGI})
    if (edit != nullptr)
      edit->OnChange = nullptr;
  for (vcl::TCustomAction* action : {actHighRes, actLowPower, actTimeAsParameter, actAuto, actApplyToAll})
    if (action != nullptr)
      action->OnExecute = nullptr;
  for (vcl::TCustomAction* action : LaserActions)
    action->OnExecute = nullptr;
}

// Needs an instrument with a unit; neither pointer is checked here or in the methods that use it.
TUnitOTDR& TMeasPrmSetup::Unit() const { return *Instrument->Unit; }

const TLaserRecord& TMeasPrmSetup::LaserRecord(int i) const
{
  // Stands in for a laser the unit does not have, so callers can read Lmax or CN without a null
  // check. Being static, it stays valid behind the returned reference.
  static const TLaserRecord none;
  const TLaserRecord* laser = Unit().Laser(i);
  return laser != nullptr ? *laser : none;
}

// The page keeps ownership; the pointer is good until Clear or the next Load discards the sets. An
// index outside the table gives null.
lumivex::TArrayParameters* TMeasPrmSetup::Laser(int i) const
{
  return i >= 0 && i < LaserCount() ? Sets[static_cast<size_t>(i)].get() : nullptr;
}

void TMeasPrmSetup::Activate()
{
  // Comes before Load, which shows again just the actions that have a laser; the surplus ones stay
  // hidden.
  ResetLaserActions();
  Load();
  Active = true;
}

void TMeasPrmSetup::Deactivate()
{
  Save();
  Active = false;
}

// Both vectors are emptied together because they are indexed by the same laser number.
void TMeasPrmSetup::Clear()
{
  Sets.clear();
  ResolutionMaps.clear();
}

// --- binding

#define BIND_COMBO(list, box, handler)      \
  list.Box = box;                           \
  if (box != nullptr)                       \
    box->OnChange = [this](vcl::TObject*) { \
      if (FillDepth == 0)                   \
        handler;                            \
    };

void TMeasPrmSetup::SetLaserCombo(vcl::TComboBox* box)
{
  cbxUnit = box;
  if (box != nullptr)
    box->OnChange = [this](vcl::TObject*) {
      if (FillDepth == 0)
        LaserListChange();
    };
}

void TMeasPrmSetup::SetBCEdit(vcl::TRxSpinEdit* edit)
{
  EditBC = edit;
  // dB with one decimal, stepped by 0.1.
  if (edit != nullptr) {
    // Type and decimals are set before the handler is attached, so this preparation is not taken
    // for an edit.
    edit->SetValueType(vcl::vtFloat);
    edit->SetDecimal(1);
  }
  if (edit != nullptr)
    edit->OnChange = [this](vcl::TObject*) {
      if (FillDepth == 0)
        BCChange();
    };
}

void TMeasPrmSetup::SetGIEdit(vcl::TRxSpinEdit* edit)
{
  EditGI = edit;
  // The group index with five decimals, stepped by 0.00001.
  if (edit != nullptr) {
    edit->SetValueType(vcl::vtFloat);
    edit->SetDecimal(5);
  }
  if (edit != nullptr)
    edit->OnChange = [this](vcl::TObject*) {
      if (FillDepth == 0)
        GIChange();
    };
}

void TMeasPrmSetup::SetLmaxCombo(vcl::TComboBox* box) { BIND_COMBO(RangeList, box, LmaxChange()) }

void TMeasPrmSetup::SetL1Combo(vcl::TComboBox* box)
{
  // The macro stores the box, null included, and attaches a handler that is quiet during fills.
  // The exit handler below reads the text once more when focus leaves, and CursorChange puts the
  // adjusted length back into the box.
  BIND_COMBO(L1List, box, CursorChange(1))
  if (box != nullptr)
    box->OnExit = [this](vcl::TObject*) {
      if (FillDepth == 0)
        CursorChange(1);
    };
}

void TMeasPrmSetup::SetL2Combo(vcl::TComboBox* box)
{
  BIND_COMBO(L2List, box, CursorChange(2))
  if (box != nullptr)
    box->OnExit = [this](vcl::TObject*) {
      if (FillDepth == 0)
        CursorChange(2);
    };
}

void TMeasPrmSetup::SetLresCombo(vcl::TComboBox* box) { BIND_COMBO(ResolutionList, box, LresChange()) }
void TMeasPrmSetup::SetPulseCombo(vcl::TComboBox* box) { BIND_COMBO(PulseList, box, PulseChange()) }
void TMeasPrmSetup::SetTimeCombo(vcl::TComboBox* box) { BIND_COMBO(TimeList, box, TimeChange()) }
void TMeasPrmSetup::SetRefreshTimeCombo(vcl::TComboBox* box) { BIND_COMBO(RefreshList, box, RefreshChange()) }

void TMeasPrmSetup::SetCommonGroup(vcl::TRibbonGroup* group)
{
  // The averaging count has no place of its own on the ribbon.
  auto* box = new vcl::TComboBox(group);
  // Hidden, but still needed: the averaging rules write the counts and their selection into it,
  // and CountChange reads the position back.
  box->SetVisible(false);
  BIND_COMBO(CountList, box, CountChange())
}

#undef BIND_COMBO

namespace {

// The field is set even for a null action, so the other methods can test it. The handler is copied
// into the closure and outlives this call.
void BindAction(vcl::TCustomAction*& field, vcl::TCustomAction* action, std::function<void()> handler)
{
  field = action;
  if (action != nullptr)
    action->OnExecute = [handler](vcl::TObject*) {
      if (FillDepth == 0)
        handler();
    };
}

}  // namespace

void TMeasPrmSetup::SetHighResAction(vcl::TCustomAction* a)
{
  BindAction(actHighRes, a, [this] { OptionsChange(); });
  // The action flips its own check mark on a click, so OptionsChange can read the new state from
  // Checked.
  if (a != nullptr)
    a->SetAutoCheck(true);
}
void TMeasPrmSetup::SetLowPowerAction(vcl::TCustomAction* a)
{
  BindAction(actLowPower, a, [this] { OptionsChange(); });
  if (a != nullptr)
    a->SetAutoCheck(true);
}
void TMeasPrmSetup::SetTimeAsParameterAction(vcl::TCustomAction* a)
{
  BindAction(actTimeAsParameter, a, [this] { TimeAsParameterChange(); });
  if (a != nullptr)
    a->SetAutoCheck(true);
}
void TMeasPrmSetup::SetManualAction(vcl::TCustomAction* a) { actManual = a; }
void TMeasPrmSetup::SetAutoAction(vcl::TCustomAction* a)
{
  BindAction(actAuto, a, [this] { AutoChange(); });
  if (a != nullptr)
    a->SetAutoCheck(true);
}
void TMeasPrmSetup::SetApplyToAllAction(vcl::TCustomAction* a)
{
  BindAction(actApplyToAll, a, [this] { ApplyToAll(); });
}

// The position in the list is the laser number the action will stand for; null actions and those
// beyond MaxLaserActions are ignored.
void TMeasPrmSetup::AddLaserAction(vcl::TCustomAction* action)
{
  if (action == nullptr || static_cast<int>(LaserActions.size()) >= MaxLaserActions)
    return;
  action->SetAutoCheck(true);
  LaserActions.push_back(action);
}

void TMeasPrmSetup::ResetLaserActions()
{
  for (vcl::TCustomAction* action : LaserActions) {
    action->SetCaption(u"N/A");
    action->SetVisible(false);
    action->SetEnabled(false);
  }
}

// --- loading and filling

void TMeasPrmSetup::Load()
{
  Clear();
  // Held to the end of the method, so none of the fills below reaches a change handler.
  TFilling filling(FillDepth);
  Loading = true;
  Selected = 0;
  TUnitOTDR& unit = Unit();
  // Automatic measurement needs its own parameter file; without a name for it the action stays
  // disabled.
  if (actAuto != nullptr)
    actAuto->SetEnabled(Instrument->AutoMeasParamFile.Length() > 0);
  const int lasers = unit.LaserTableSize();
  for (int i = 0; i < lasers; ++i) {
    if (i < static_cast<int>(LaserActions.size())) {
      vcl::TCustomAction* action = LaserActions[static_cast<size_t>(i)];
      action->Tag = i;
      // The number is captured by value, as the loop variable is gone when the user clicks.
      action->OnExecute = [this, i](vcl::TObject*) {
        if (FillDepth == 0)
          LaserToggled(i);
      };
      action->SetEnabled(true);
      action->SetVisible(true);
    }
    auto set = std::make_unique<lumivex::TArrayParameters>(Instrument->Model, Instrument->ParamDescriptionFile.c_str());
    TString name = unit.GetLaserName(i);
    // Error picks the reader: at zero the laser's file section is read by name, otherwise the base
    // class reads it with the unit's ID.
    if (Instrument->Error == 0)
      set->ReadLaserFile(Instrument->LaserFile.c_str(), name.c_str());
    else
      set->::TArrayParameters::ReadLaser(Instrument->LaserFile.c_str(), unit.ID.c_str(), name);
    if (set->WLFlag != 0)
      Selected += 1;
    // The page opens with time as the parameter whatever was read, in step with FillPage, which
    // checks that action.
    set->TimeMode = 1;
    Sets.push_back(std::move(set));
    ResolutionMaps.emplace_back();
  }
  // At least one laser has to be selected, since Save refuses to write otherwise; the first one
  // steps in.
  if (Selected == 0 && lasers > 0) {
    Sets[0]->WLFlag = 1;
    Selected = 1;
  }
  if (actApplyToAll != nullptr)
    actApplyToAll->SetVisible(lasers != 1);
  // A sole laser is checked and its action disabled, so it cannot be deselected.
  if (lasers == 1 && !LaserActions.empty()) {
    LaserActions[0]->SetChecked(true);
    LaserActions[0]->SetEnabled(false);
  }
  ChooseUnitLaser();
  Current = 0;
  for (int i = 0; i < lasers; ++i)
    if (Sets[static_cast<size_t>(i)]->WLFlag != 0) {
      Current = i;
      break;
    }
  if (lasers > 0) {
    // Runs before the page is filled, because it may clear WLFlag of lasers outside the current
    // one's group and FillPage shows those flags.
    CheckLaserGroup(Current);
    FillRanges();
    FillPage(Current);
  }
  // Units whose first laser forbids cursors keep them at the range's ends.
  const bool cursors = lasers == 0 || Sets[0]->HasFlag("L1L2") == 0 || Sets[0]->GetFlag("L1L2", 1) != 0;
  if (!cursors) {
    L1List.EnableList(false);
    L2List.EnableList(false);
  }
  Loading = false;
}

// The laser the laser file last measured becomes the unit's current one.
void TMeasPrmSetup::ChooseUnitLaser()
{
  TUnitOTDR& unit = Unit();
  // Takes what is read and is dropped on return, so the page's own sets stay as loaded.
  lumivex::TArrayParameters scratch(Instrument->Model, Instrument->ParamDescriptionFile.c_str());
  TString name = unit.GetActiveLaserName();
  if (Instrument->Error != 0) {
    scratch.::TArrayParameters::ReadLaser(Instrument->LaserFile.c_str(), unit.ID.c_str(), name);
    return;
  }
  TIni ini(Instrument->LaserFile.c_str());
  if (ini.Load() != 0)
    return;
  const TString omid(ini.GetString("MAIN", "OMID", ""));
  // The stored laser name counts only if the file's OMID contains this unit's ID; with another
  // unit's file the current laser is left alone.
  if (std::strstr(omid.c_str(), unit.ID.c_str()) != nullptr) {
    const TString laser(ini.GetString("MAIN", "LaserName", ""));
    unit.SelectLaserByName(laser.c_str());
    scratch.ReadLaserSection(ini, laser.c_str());
  }
}

// The order follows the dependencies: the cursor rules may correct L1 and L2, and the resolutions
// are chosen by them. Needs a valid Current.
void TMeasPrmSetup::FillRanges()
{
  lumivex::TArrayParameters& set = *Sets[static_cast<size_t>(Current)];
  TFilling filling(FillDepth);
  MeasPrmRules::FillRanges(RangeList, set, LaserRecord(Current));
  MeasPrmRules::FillCursors(L1List, L2List, set, MeasPrmRules::BothCursors);
  MeasPrmRules::FillResolutions(ResolutionList, set, ResolutionMaps[static_cast<size_t>(Current)]);
  MeasPrmRules::FillPulses(PulseList, set, LaserRecord(Current));
}

// Callers pass Current as k; the averaging and option parts below work on Current, so another
// number would mix two lasers on the page.
void TMeasPrmSetup::FillPage(int k)
{
  TFilling filling(FillDepth);
  lumivex::TArrayParameters& set = *Sets[static_cast<size_t>(k)];
  // Has to come before FillAveraging, which takes the mode from this check mark.
  if (actTimeAsParameter != nullptr)
    actTimeAsParameter->SetChecked(true);
  if (actAuto != nullptr)
    actAuto->SetChecked(set.flAuto != 0);
  const int lasers = LaserCount();
  if (cbxUnit != nullptr) {
    cbxUnit->Items()->Clear();
    for (int i = 0; i < lasers; ++i)
      cbxUnit->Items()->Add(vcl::AnsiString(Unit().GetLaserName(i).c_str()).ToUnicode());
    cbxUnit->SetEnabled(lasers > 1);
    cbxUnit->SetItemIndex(k);
  }
  for (int i = 0; i < lasers && i < static_cast<int>(LaserActions.size()); ++i) {
    LaserActions[static_cast<size_t>(i)]->SetChecked(Sets[static_cast<size_t>(i)]->WLFlag != 0);
    LaserActions[static_cast<size_t>(i)]->SetCaption(vcl::AnsiString(Unit().GetLaserName(i).c_str()).ToUnicode());
  }
  if (EditGI != nullptr) {
    // Step and limits go in before the value, so the value meets the new limits. A stored 146800
    // shows as 1.46800.
    EditGI->SetIncrement(0.00001);
    EditGI->SetMinValue(1.0);
    EditGI->SetMaxValue(2.0);
    EditGI->SetValue(set.GroupIndex * 0.00001);
  }
  if (EditBC != nullptr) {
    EditBC->SetIncrement(0.1);
    EditBC->SetMinValue(-90);
    EditBC->SetMaxValue(-40);
    // Stored as positive thousandths of a dB: 81500 shows as -81.5, and BackscatterOfValue turns
    // it back.
    EditBC->SetValue(set.BackscatterCoef * -0.001);
  }
  FillAveraging();
  MeasPrmRules::FillRefresh(RefreshList, set);
  ShowOptions();
  // Last, because it writes over the texts the fills above have put into the lists.
  if (actAuto != nullptr && actAuto->Checked())
    ShowAuto();
}

void TMeasPrmSetup::FillAveraging()
{
  TFilling filling(FillDepth);
  MeasPrmRules::TAveragingLists lists;
  lists.Counts = &CountList;
  lists.Times = &TimeList;
  // The check mark decides when the action is bound; without it the set's own TimeMode does.
  lists.TimeMode =
      actTimeAsParameter != nullptr ? actTimeAsParameter->Checked() : Sets[static_cast<size_t>(Current)]->TimeMode != 0;
  lists.AllowLive = true;
  MeasPrmRules::FillAveraging(lists, *Sets[static_cast<size_t>(Current)], Unit(), Instrument);
}

void TMeasPrmSetup::ShowOptions()
{
  const lumivex::TArrayParameters& set = *Sets[static_cast<size_t>(Current)];
  if (actHighRes != nullptr) {
    // An option the laser lacks is still shown with its default, but disabled.
    actHighRes->SetChecked(MeasPrmRules::HighResolution(set));
    actHighRes->SetEnabled(MeasPrmRules::HasHighResolution(set));
  }
  if (actLowPower != nullptr) {
    actLowPower->SetChecked(set.GetFlag("lowPower", 0) != 0);
    actLowPower->SetEnabled(set.HasFlag("lowPower") != 0);
  }
}

void TMeasPrmSetup::ShowAuto()
{
  TFilling filling(FillDepth);
  if (actTimeAsParameter != nullptr)
    actTimeAsParameter->SetChecked(false);
  // The refresh list is left out and stays usable. AUTO may replace a list item, so AutoChange
  // refills the lists when the mode is switched off.
  for (TComboParamList* list : {&RangeList, &L1List, &L2List, &ResolutionList, &PulseList, &TimeList, &CountList}) {
    list->ShowText("AUTO");
    list->EnableList(false);
  }
}

// --- laser groups

void TMeasPrmSetup::CheckLaserGroup(int a)
{
  // Clears lasers outside the group of a but selects none itself: with CN texts A, A, B and a = 2,
  // lasers 0 and 1 lose their flag.
  for (int j = 0; j < LaserCount(); ++j) {
    if (j == a || SameGroup(LaserRecord(j), LaserRecord(a)))
      continue;
    Sets[static_cast<size_t>(j)]->WLFlag = 0;
    if (j < static_cast<int>(LaserActions.size()))
      LaserActions[static_cast<size_t>(j)]->SetChecked(false);
  }
  // Counted afresh, because Save passes this total along with each selected laser's number.
  Selected = 0;
  for (const auto& set : Sets)
    Selected += set->WLFlag != 0 ? 1 : 0;
}

void TMeasPrmSetup::SynchroniseGroup(int k)
{
  const lumivex::TArrayParameters& from = *Sets[static_cast<size_t>(k)];
  for (int j = 0; j < LaserCount(); ++j) {
    if (j == k || !SameGroup(LaserRecord(j), LaserRecord(k)))
      continue;
    lumivex::TArrayParameters& to = *Sets[static_cast<size_t>(j)];
    to.Mode = from.Mode;
    to.ScaleAVR = from.ScaleAVR;
    to.AvrInUse = from.AvrInUse;
    to.AvrComputed = from.AvrComputed;
    to.Time = from.Time;
    to.Avr = from.Avr;
    to.Pulse = from.Pulse;
    to.Fast = from.Fast;
    // A filter flag is copied just to lasers that have it, so none gains an option it does not
    // support.
    for (const char* flag : {"HW_Filter", "HW_Filter2"})
      if (to.HasFlag(flag) != 0)
        to.SetFlag(flag, from.GetFlag(flag, 0));
    // The range index is taken over if the source's range fits this laser, otherwise its own
    // longest fitting one is used: from 80 km, a laser limited to 60 with ranges 5, 20, 40 and 80
    // gets 40.
    const double limit = LaserRecord(j).Lmax;
    to.Range = from.CurrentRange().Label <= limit ? from.Range
                                                  : static_cast<int16_t>(MeasPrmRules::LargestRangeUpTo(to, limit));
    to.L1 = from.L1;
    to.L2 = from.L2;
    if (j == Current)
      FillRanges();
  }
}

// --- change handlers

void TMeasPrmSetup::LaserListChange()
{
  if (cbxUnit == nullptr || cbxUnit->ItemIndex() < 0 || cbxUnit->ItemIndex() >= LaserCount())
    return;
  // Changes which laser is shown, not which are selected for measuring.
  Current = cbxUnit->ItemIndex();
  FillRanges();
  FillPage(Current);
}

void TMeasPrmSetup::BCChange()
{
  Sets[static_cast<size_t>(Current)]->BackscatterCoef = MeasPrmRules::BackscatterOfValue(EditBC->Value());
  SynchroniseGroup(Current);
}

void TMeasPrmSetup::GIChange()
{
  lumivex::TArrayParameters& set = *Sets[static_cast<size_t>(Current)];
  set.GroupIndex = MeasPrmRules::GroupIndexOfEdit(EditGI->Value());
  {
    // The resolution texts are distances computed with the group index, so they are written anew.
    // The guard's scope ends before the group is updated.
    TFilling filling(FillDepth);
    MeasPrmRules::FillResolutions(ResolutionList, set, ResolutionMaps[static_cast<size_t>(Current)]);
  }
  SynchroniseGroup(Current);
}

void TMeasPrmSetup::LmaxChange()
{
  // A position of -1, with nothing chosen, leaves the range unchanged. A new range resets the
  // cursors, and since the sweep time grows with the range, the averaging is refilled as well.
  MeasPrmRules::ChangeRange(*Sets[static_cast<size_t>(Current)], RangeList.SelectedIndex());
  FillRanges();
  FillAveraging();
  SynchroniseGroup(Current);
}

void TMeasPrmSetup::CursorChange(int which)
{
  lumivex::TArrayParameters& set = *Sets[static_cast<size_t>(Current)];
  const TComboParamList& list = which == 1 ? L1List : L2List;
  (which == 1 ? set.L1 : set.L2) = MeasPrmRules::LengthFromText(list.ShownText());
  {
    // The typed length is already in the set; FillCursors corrects it, and the allowed resolutions
    // are found from the corrected cursors.
    TFilling filling(FillDepth);
    MeasPrmRules::FillCursors(L1List, L2List, set, which == 1 ? MeasPrmRules::L1Changed : MeasPrmRules::L2Changed);
    std::vector<int>& map = ResolutionMaps[static_cast<size_t>(Current)];
    MeasPrmRules::FillResolutions(ResolutionList, set, map);
    // A moved cursor can change which resolutions are allowed, so the first allowed one is taken
    // and Mode follows it; with an empty map Mode stays.
    ResolutionList.SelectIndex(0);
    if (!map.empty())
      set.Mode = static_cast<int16_t>(map[0]);
  }
  SynchroniseGroup(Current);
}

void TMeasPrmSetup::LresChange()
{
  const std::vector<int>& map = ResolutionMaps[static_cast<size_t>(Current)];
  const int i = ResolutionList.SelectedIndex();
  // The list leaves out modes the range does not allow, so the position is translated: with a map
  // of 2, 3, 5, position 1 means mode 3. The mode enters the sweep time, hence the averaging
  // refill.
  if (i >= 0 && i < static_cast<int>(map.size()))
    Sets[static_cast<size_t>(Current)]->Mode = static_cast<int16_t>(map[static_cast<size_t>(i)]);
  FillAveraging();
  SynchroniseGroup(Current);
}

void TMeasPrmSetup::PulseChange()
{
  if (PulseList.SelectedIndex() >= 0)
    Sets[static_cast<size_t>(Current)]->Pulse = static_cast<int16_t>(PulseList.SelectedIndex());
  SynchroniseGroup(Current);
}

void TMeasPrmSetup::TimeAsParameterChange()
{
  lumivex::TArrayParameters& set = *Sets[static_cast<size_t>(Current)];
  // The check mark has already flipped when this runs; FillAveraging then swaps which of the two
  // lists is enabled.
  set.TimeMode = actTimeAsParameter->Checked() ? 1 : 0;
  FillAveraging();
  SynchroniseGroup(Current);
}

void TMeasPrmSetup::CountChange()
{
  if (CountList.SelectedIndex() >= 0)
    Sets[static_cast<size_t>(Current)]->Avr = static_cast<int16_t>(CountList.SelectedIndex());
  // Recomputes the time that belongs to the new count and shows it in the disabled time list.
  FillAveraging();
  SynchroniseGroup(Current);
}

void TMeasPrmSetup::TimeChange()
{
  lumivex::TArrayParameters& set = *Sets[static_cast<size_t>(Current)];
  // Choosing a time ends the live display. Done before FillAveraging, which would otherwise put
  // LIVE back into the lists.
  set.flFast = 0;
  if (TimeList.SelectedIndex() >= 0)
    set.Time = static_cast<int16_t>(TimeList.SelectedIndex());
  FillAveraging();
  SynchroniseGroup(Current);
}

void TMeasPrmSetup::RefreshChange()
{
  if (RefreshList.SelectedIndex() >= 0)
    Sets[static_cast<size_t>(Current)]->Fast = static_cast<int16_t>(RefreshList.SelectedIndex());
  SynchroniseGroup(Current);
}

void TMeasPrmSetup::OptionsChange()
{
  if (Loading)
    return;
  // Low power is passed with its enabled state, so a laser without that option does not get the
  // flag written.
  MeasPrmRules::WriteOptions(*Sets[static_cast<size_t>(Current)], actHighRes != nullptr && actHighRes->Checked(),
                             actLowPower != nullptr && actLowPower->Checked(),
                             actLowPower != nullptr && actLowPower->Enabled());
  SynchroniseGroup(Current);
}

void TMeasPrmSetup::LaserToggled(int laser)
{
  if (laser < 0 || laser >= LaserCount() || laser >= static_cast<int>(LaserActions.size()))
    return;
  const bool on = LaserActions[static_cast<size_t>(laser)]->Checked();
  Sets[static_cast<size_t>(laser)]->WLFlag = on ? 1 : 0;
  // Switching a laser on deselects those of other groups; switching one off leaves the others as
  // they are.
  if (on)
    CheckLaserGroup(laser);
  Selected = 0;
  for (const auto& set : Sets)
    Selected += set->WLFlag != 0 ? 1 : 0;
  // With the last laser switched off there is nothing to move to: Current and the page stay, and
  // Save returns -1 until one is selected.
  if (Selected == 0)
    return;
  // The page should show a selected laser, so it moves to the first one if the current laser was
  // just deselected.
  if (Sets[static_cast<size_t>(Current)]->WLFlag == 0)
    for (int i = 0; i < LaserCount(); ++i)
      if (Sets[static_cast<size_t>(i)]->WLFlag != 0) {
        Current = i;
        break;
      }
  SynchroniseGroup(Current);
  FillRanges();
  FillPage(Current);
}

void TMeasPrmSetup::ApplyToAll()
{
  const lumivex::TArrayParameters& from = *Sets[static_cast<size_t>(Current)];
  for (int j = 0; j < LaserCount(); ++j) {
    if (j == Current)
      continue;
    lumivex::TArrayParameters& to = *Sets[static_cast<size_t>(j)];
    // Goes to lasers of every group, unlike SynchroniseGroup. The range is checked after the copy,
    // so a laser with a shorter limit falls back to its longest fitting range.
    from.CopySelection(to);
    const double limit = LaserRecord(j).Lmax;
    if (limit < to.CurrentRange().Label)
      to.Range = static_cast<int16_t>(MeasPrmRules::LargestRangeUpTo(to, limit));
  }
}

void TMeasPrmSetup::AutoChange()
{
  const bool on = actAuto->Checked();
  // The mode holds for the whole unit, so the flag is set in every laser's set, selected or not.
  for (const auto& set : Sets)
    set->flAuto = on ? 1 : 0;
  if (on) {
    ShowAuto();
    return;
  }
  // The time and count lists are missing here because FillPage enables one of them through
  // FillAveraging, depending on the mode.
  for (TComboParamList* list : {&RangeList, &L1List, &L2List, &ResolutionList, &PulseList})
    list->EnableList(true);
  FillRanges();
  FillPage(Current);
}

// --- saving

int TMeasPrmSetup::Save()
{
  // Checked for unselected lasers too, before anything is written: cursors closer than 0.1 km, the
  // 100 in the message, stop the save with -1.
  for (const auto& set : Sets)
    if (set->L2 - set->L1 < 0.1) {
      ShowBox(FormatStringText(Text(3115), u"%d", 100), u"!", MB_OK | MB_TASKMODAL);
      return -1;
    }
  if (Selected == 0 || Sets.empty())
    return -1;
  TUnitOTDR& unit = Unit();
  const char* laserFile = Instrument->LaserFile.c_str();
  int failed = 0;
  int number = 0;
  int first = -1;
  // Stops at the first failure. Selected lasers get a running number and the total: with lasers 0
  // and 2 of three selected, they are saved as 1 of 2 and 2 of 2, and laser 1 as unselected.
  for (int i = 0; i < LaserCount() && failed == 0; ++i) {
    lumivex::TArrayParameters& set = *Sets[static_cast<size_t>(i)];
    const TString name = unit.GetLaserName(i);
    int result = 0;
    if (set.WLFlag != 0) {
      number += 1;
      if (first < 0)
        first = i;
      result = set.SaveSelectedLaser(laserFile, unit.ID.c_str(), name.c_str(), number, Selected);
    } else
      result = set.SaveLaserFile(laserFile, unit.ID.c_str(), name.c_str());
    failed = result;
  }
  if (first < 0)
    first = 0;
  // The first selected laser is made active while the record is built from the unit. No return
  // lies between here and the restoring line, so a failed write restores it too.
  const int16_t previous = unit.ActiveLaser;
  unit.ActiveLaser = static_cast<int16_t>(first);
  if (failed == 0) {
    lumivex::TArrayParameters& set = *Sets[static_cast<size_t>(first)];
    lumivex::TParametersMF record;
    record.Assign(set, unit);
    failed = record.WriteToFile(Instrument->MeasParamFile.c_str());
    // Repeats the first selected laser's save, so that it is the last one written to the laser
    // file. Its error counts only if the record itself was written, which keeps the earlier error
    // code.
    const int again = set.SaveLaserFile(laserFile, unit.ID.c_str(), unit.GetLaserName(first).c_str());
    if (failed == 0)
      failed = again;
  }
  unit.ActiveLaser = previous;
  if (failed != 0) {
    LogError('M', "measurement parameters not written:", laserFile);
    ShowBox(Text(3103), Text(3001), MB_OK | MB_ICONERROR | MB_TASKMODAL);
  }
  return failed;
}
