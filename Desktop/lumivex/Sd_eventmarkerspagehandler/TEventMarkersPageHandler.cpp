/*
 * Links five spin edits, the markers 0 to 4 of a reference box and one key event of a trace. The
 * markers stand for the event's ML0, ML1, EPT, ML2 and ML3 in that order. SetCurrentEvent selects
 * the record, UpdateEdits shows either its stored times or the live markers, ApplyEditedMarker
 * moves a marker to an edited value, and SaveEvent writes the markers back to the record. FEdited
 * marks a type chosen by hand, FNoEvent says that no event is selected, and FFollowing makes
 * UpdateEdits prefer the record. The record, trace and reference box are borrowed pointers, which
 * Reset drops.
 */
#include "TEventMarkersPageHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Refbox/TRefBox.h"
#include "Ribbonpagehandler/PageTraceMath.h"
#include "Sd_evtbl/ViewTexts.h"
#include "analysis/EventParameters.h"
#include "sor/TLenUnit.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorData.h"

using namespace PageTraceMath;

// The edits' handlers capture this page, so they are removed before it goes. The bound edits must
// still exist at this point, because they are reached through the stored pointers.
TEventMarkersPageHandler::~TEventMarkersPageHandler()
{
  for (TRxSpinEdit* edit : FEdits)
    if (edit != nullptr) {
      edit->OnChange = nullptr;
      edit->OnEnter = nullptr;
      edit->OnExit = nullptr;
      edit->OnTopClick = nullptr;
      edit->OnBottomClick = nullptr;
    }
}

void TEventMarkersPageHandler::BindMarkerEdit(TRxSpinEdit* edit, int marker)
{
  if (edit == nullptr || marker < 0 || marker > 4)
    return;
  FEdits[marker] = edit;
  // ApplyEditedMarker reads the marker number back from the tag.
  edit->Tag = marker;
  edit->SetValueType(vtFloat);
  edit->OnEnter = [this](TObject*) {
    if (FRefBox != nullptr)
      FRefBox->Activate(false);
  };
  // Typing alone moves nothing; the marker follows when the edit is left or one of its arrows is
  // clicked.
  edit->OnExit = [this, edit](TObject*) { ApplyEditedMarker(edit); };
  edit->OnTopClick = [this, edit](TObject*) { ApplyEditedMarker(edit); };
  edit->OnBottomClick = [this, edit](TObject*) { ApplyEditedMarker(edit); };
}

void TEventMarkersPageHandler::SetActivateAction(TCustomAction* a)
{
  actActivateEventMarkersMode = a;
  if (a != nullptr)
    a->OnExecute = [this](TObject*) {
      if (OnActivatePage)
        OnActivatePage();
    };
}

void TEventMarkersPageHandler::SetSpliceModeActions(TCustomAction* lsa, TCustomAction* twoPoint)
{
  actSpliceModeLSA = lsa;
  actSpliceMode2PT = twoPoint;
  // The handler only refreshes the edits. Which mode applies is read from the actions' checked
  // state in UpdateEdits.
  for (TCustomAction* a : {lsa, twoPoint})
    if (a != nullptr)
      a->OnExecute = [this](TObject*) { UpdateEdits(); };
}

void TEventMarkersPageHandler::SetEditModeAction(TCustomAction* a)
{
  actEventsEditMode = a;
  if (a != nullptr)
    a->OnExecute = [this](TObject*) {
      if (OnEdit)
        OnEdit();
    };
}

void TEventMarkersPageHandler::SetPrevNextActions(TCustomAction* prev, TCustomAction* next)
{
  actEventIndexPrev = prev;
  actEventIndexNext = next;
  if (prev != nullptr) {
    prev->OnExecute = [this](TObject*) {
      // Keeps the update handlers from showing the index while the callback is still switching
      // events.
      FSuppress = true;
      // From here on UpdateEdits fills the edits from the stored event, if there is one, and not
      // from the live markers.
      FFollowing = true;
      if (OnPrevious)
        OnPrevious();
      FSuppress = false;
    };
    prev->OnUpdate = [this](TObject*) {
      if (!FSuppress)
        ShowEventIndex();
    };
  }
  if (next != nullptr) {
    next->OnExecute = [this](TObject*) {
      FSuppress = true;
      if (OnNext)
        OnNext();
      FFollowing = true;
      FSuppress = false;
    };
    next->OnUpdate = [this](TObject*) {
      if (!FSuppress)
        ShowEventIndex();
    };
  }
}

void TEventMarkersPageHandler::SetSaveAction(TCustomAction* a)
{
  actSaveEvent = a;
  if (a == nullptr)
    return;
  a->OnExecute = [this](TObject*) { SaveEvent(); };
  a->OnUpdate = [this, a](TObject*) { a->SetEnabled(MarkersDifferFromEvent() && !FNoEvent); };
}

void TEventMarkersPageHandler::SetRestoreAction(TCustomAction* a)
{
  actRestoreEvent = a;
  if (a == nullptr)
    return;
  a->OnExecute = [this](TObject*) {
    // Dropped first, so that a type chosen by hand no longer counts as a difference from the
    // event.
    FEdited = false;
    if (OnRestore)
      OnRestore();
  };
  a->OnUpdate = [this, a](TObject*) { a->SetEnabled(MarkersDifferFromEvent() && !FNoEvent); };
}

void TEventMarkersPageHandler::SetInsertMarkAction(TCustomAction* a)
{
  // Executed by the main window's child action; only its state is ours.
  actModeFix = a;
}

void TEventMarkersPageHandler::SetDeleteAction(TCustomAction* a)
{
  actDeleteEvent = a;
  if (a == nullptr)
    return;
  a->OnExecute = [this](TObject*) {
    if (OnDelete)
      OnDelete();
  };
  a->OnUpdate = [this, a](TObject*) { a->SetEnabled(!FNoEvent); };
}

void TEventMarkersPageHandler::SetEventTypeActions(TCustomAction* reflective, TCustomAction* nonReflective)
{
  actEventTypeReflective = reflective;
  actEventTypeNonReflective = nonReflective;
  for (TCustomAction* a : {reflective, nonReflective})
    if (a != nullptr) {
      a->OnExecute = [this](TObject*) {
        // Makes MarkersDifferFromEvent true even with the markers in place, which enables saving,
        // and stops UpdateEventType from overwriting the user's choice.
        FEdited = true;
        if (OnEventType)
          OnEventType();
      };
      a->OnUpdate = [this](TObject*) { UpdateEventType(); };
    }
}

void TEventMarkersPageHandler::Activate()
{
  if (OnActivatePage)
    OnActivatePage();
  // Set after the callback, so the index reads N/A until SetCurrentEvent is called again.
  FNoEvent = true;
  ShowEventIndex();
  UpdateEdits();
  Active = true;
}

void TEventMarkersPageHandler::Deactivate()
{
  if (FRefBox != nullptr)
    FRefBox->UnlockMarkers();
  Active = false;
}

// Lets go of the trace and the reference box without deleting them. The bound edits and actions
// stay bound.
void TEventMarkersPageHandler::Reset()
{
  FRefBox = nullptr;
  FData = nullptr;
  FRecord = nullptr;
  FHasEvent = false;
  FLowest = FHighest = 0;
  FNoEvent = true;
}

bool TEventMarkersPageHandler::IsEndCodeOf(const TSorBlockKeyEvents1E& e) const
{
  // The second character decides: "1E9999" is an end, "0A9999" is not. A code shorter than two
  // characters counts as no end.
  const char second = e.EC.Length() > 1 ? e.EC.c_str()[1] : '\0';
  return second == 'D' || second == 'E' || second == 'O';
}

TSorBlockKeyEvents1E* TEventMarkersPageHandler::RecordAt(int index) const
{
  if (FData == nullptr || !FData->KeyEvents || index < 0)
    return nullptr;
  const int count = FData->KeyEvents->Events.Count();
  // An index past the end falls back to the last event: with 5 events, index 9 gives event 4. An
  // empty list gives null.
  return count == 0 ? nullptr : FData->KeyEvents->Events.At(std::min(index, count - 1));
}

void TEventMarkersPageHandler::SetCurrentEvent(int index)
{
  FCurrentIndex = index;
  FEdited = false;
  FNoEvent = false;
  FRecord = RecordAt(index);
  // An event chosen in the table can be saved at once, not only after the
  // next binding of the page.
  FHasEvent = FRecord != nullptr;
  // Without a record the end and first flags keep their earlier values, so check FRecord before
  // relying on them.
  if (FRecord != nullptr) {
    FEndEvent = IsEndCodeOf(*FRecord);
    FFirstEvent = index == 0;
  }
}

double TEventMarkersPageHandler::TimeKm(double t) const
{
  // A time equal to UO lies at 0 km. The trace must be set; the callers check that first.
  return KmPerTime(*FData) * (t - FData->GeneralParameters->UO);
}

double TEventMarkersPageHandler::MarkerKm(int marker) const
{
  // Marker positions count in units of 1e-5 km, one centimetre: 250000 is 2.5 km.
  return FRefBox->MarkersBox->GetMarker(marker)->GetPosition() * 1e-5;
}

int32_t TEventMarkersPageHandler::MarkerTimeOf(int marker) const
{
  // Event records hold whole times, so the fraction is cut off towards zero.
  return static_cast<int32_t>(std::trunc(MarkerTime(*FData, FRefBox->MarkersBox->GetMarker(marker)->GetPosition())));
}

long TEventMarkersPageHandler::TimeMarkerPosition(double t) const { return TimePosition(*FData, t); }

void TEventMarkersPageHandler::SetupEdits()
{
  // Looked up again by index so that the pointer and the flags match the present event list. This
  // is also fine without a trace, as RecordAt then returns null.
  FRecord = RecordAt(FCurrentIndex);
  if (FRecord != nullptr) {
    FHasEvent = true;
    FEndEvent = IsEndCodeOf(*FRecord);
    FFirstEvent = FCurrentIndex == 0;
  }
  if (FData == nullptr || FRefBox == nullptr)
    return;
  // The span of the trace in km, which bounds marker 2 in ApplyEditedMarker and the outer ends of
  // the edit ranges in UpdateEdits.
  FLowest = TimeKm(FData->GetStartTime());
  FHighest = TimeKm(FData->GetEndTime());
  TLenUnit& unit = ViewTexts::Unit();
  // The arrow step follows the current scale of the markers box: 500 positions make 0.005 km, then
  // converted to the display unit.
  const double step = unit.FromKm(static_cast<double>(FRefBox->MarkersBox->PositionsInPixels(1)) * 1e-5);
  for (TRxSpinEdit* edit : FEdits)
    if (edit != nullptr) {
      // A step of zero would leave the arrows without effect, hence the fallback.
      edit->SetIncrement(step > 0 ? step : 0.001);
      edit->SetDecimal(unit.GetDecimals());
    }
}

void TEventMarkersPageHandler::ClearEdits()
{
  for (TRxSpinEdit* edit : FEdits)
    if (edit != nullptr)
      edit->SetText(UnicodeString());
  // Limits this wide keep the clamp in ApplyEditedMarker from holding marker 2 back until
  // SetupEdits sets the real span.
  FLowest = -1e20;
  FHighest = 1e20;
}

void TEventMarkersPageHandler::SetEdit(int marker, double km)
{
  if (FEdits[marker] != nullptr)
    FEdits[marker]->SetValue(ViewTexts::Unit().FromKm(km));
}

void TEventMarkersPageHandler::SetRange(int marker, double lowKm, double highKm)
{
  // Takes km and converts to the display unit, unlike LimitNeighbourEdits, which passes on values
  // already in that unit.
  if (TRxSpinEdit* edit = FEdits[marker]) {
    edit->SetMinValue(ViewTexts::Unit().FromKm(lowKm));
    edit->SetMaxValue(ViewTexts::Unit().FromKm(highKm));
  }
}

void TEventMarkersPageHandler::UpdateEdits()
{
  if (FRefBox == nullptr)
    return;
  // LSA is the default when no action is bound for it.
  const bool lsa = actSpliceModeLSA == nullptr || actSpliceModeLSA->Checked();
  const bool twoPoint = actSpliceMode2PT != nullptr && actSpliceMode2PT->Checked();
  const auto showTwoPoint = [this] {
    // Two-point mode uses only markers 1 to 3, so the outer edits are blanked.
    for (int i : {0, 4})
      if (FEdits[i] != nullptr)
        FEdits[i]->SetText(UnicodeString());
    for (int i : {1, 2, 3})
      SetEdit(i, MarkerKm(i));
  };
  // Here the LSA edits come from the stored event times; the live markers fill them only in the
  // code after this block.
  if (FFollowing && FRecord != nullptr && FData != nullptr) {
    if (lsa) {
      if (Active) {
        const TSorBlockKeyEvents1E& e = *FRecord;
        const double ml0 = TimeKm(e.ML0), ml1 = TimeKm(e.ML1), ept = TimeKm(e.EPT);
        SetEdit(0, ml0);
        SetEdit(1, ml1);
        SetEdit(2, ept);
        double ml2 = 0, ml3 = 0;
        if (!FEndEvent) {
          ml2 = TimeKm(e.ML2);
          ml3 = TimeKm(e.ML3);
          SetEdit(3, ml2);
          SetEdit(4, ml3);
        }
        // Must run before the ranges are set, since it refreshes FLowest and FHighest.
        SetupEdits();
        SetRange(0, FLowest, ml1);
        SetRange(1, ml0, ept);
        // An edit may move only between its neighbours. With ML1 at 2 km and ML2 at 3 km, marker 2
        // gets the range 2 to 3. An end event has nothing to its right, so marker 2 may go up to
        // the end of the trace.
        if (FEndEvent) {
          SetRange(2, ml1, FHighest);
        } else {
          SetRange(2, ml1, ml2);
          SetRange(3, ept, ml3);
          SetRange(4, ml2, FHighest);
        }
      }
      ShowValues();
    } else if (twoPoint) {
      showTwoPoint();
    }
    return;
  }
  if (lsa) {
    for (int i = 0; i < 5; ++i)
      SetEdit(i, MarkerKm(i));
    ShowValues();
  } else if (twoPoint) {
    showTwoPoint();
  }
}

void TEventMarkersPageHandler::ShowMarkerPosition(int marker)
{
  if (FRefBox == nullptr || marker < 0 || marker > 4)
    return;
  SetEdit(marker, MarkerKm(marker));
  if (actSpliceModeLSA == nullptr || actSpliceModeLSA->Checked())
    ShowValues();
  LimitNeighbourEdits(marker);
}

void TEventMarkersPageHandler::ApplyEditedMarker(TRxSpinEdit* edit)
{
  if (FRefBox == nullptr || edit == nullptr)
    return;
  const int marker = edit->Tag;
  // Not a number: the conversion error reaches the application's handler.
  double km = ViewTexts::Unit().ToKm(StrToFloat(edit->Text()));
  // With FHighest at 20 km, a typed 25 becomes 20. The other markers are not clamped here.
  if (marker == 2)
    km = std::clamp(km, FLowest, FHighest);
  // Converts km back to positions: 1.5 km becomes 150000.
  FRefBox->MarkersBox->SetMarkerPosition(marker, static_cast<long>(std::trunc(km * 100000)), true);
  // Reads the position back, so that the edit shows where the marker really is.
  SetEdit(marker, MarkerKm(marker));
  LimitNeighbourEdits(marker);
}

// After one marker has moved, its value becomes the limit of the edits beside it, which keeps the
// markers in order. If edit 1 now shows 2.0, edit 2 gets that as its minimum while the page is
// active.
void TEventMarkersPageHandler::LimitNeighbourEdits(int marker)
{
  const auto value = [this](int i) { return FEdits[i] != nullptr ? FEdits[i]->Value() : 0.0; };
  const auto setMin = [this](int i, double v) {
    if (FEdits[i] != nullptr)
      FEdits[i]->SetMinValue(v);
  };
  const auto setMax = [this](int i, double v) {
    if (FEdits[i] != nullptr)
      FEdits[i]->SetMaxValue(v);
  };
  switch (marker) {
  case 0:
    setMin(1, value(0));
    break;
  case 1:
    if (Active) {
      setMax(0, value(1));
      setMin(2, value(1));
    } else {
      // While the page is inactive, edits 1 and 3 limit each other directly.
      setMin(3, value(1));
    }
    break;
  case 2:
    setMax(1, value(2));
    if (!FEndEvent)
      setMin(3, value(2));
    break;
  case 3:
    if (Active) {
      setMax(2, value(3));
      setMin(4, value(3));
    } else {
      setMax(1, value(3));
    }
    break;
  case 4:
    setMax(3, value(4));
    break;
  default:
    break;
  }
  // A moved marker ends a manual type choice, so UpdateEventType works the type out from the
  // markers again.
  FEdited = false;
}

// Builds an event from the live markers without touching the trace's own records, provided the
// caller passes a scratch record as ShowValues does. Outside the rgDamping regime it returns false
// and leaves the record as it was.
bool TEventMarkersPageHandler::FillEventFromMarkers(TSorBlockKeyEvents1E& record)
{
  if (FRefBox == nullptr || FRefBox->GetRegime() != rgDamping || FData == nullptr)
    return false;
  record.EPT = MarkerTimeOf(2);
  record.EC = "0A9999";
  record.ML0 = MarkerTimeOf(0);
  record.ML1 = MarkerTimeOf(1);
  record.ML2 = MarkerTimeOf(3);
  record.ML3 = MarkerTimeOf(4);
  record.ML4 = 0;
  // The cast keeps the bit pattern in a signed field, where it reads as -15960.
  record.ACI = static_cast<int16_t>(0xC1A8);
  record.LMT = "??";
  record.CMT = " ";
  // Comes last because it needs the marker times set above.
  RecalcEvent(*FData, record, 0);
  return true;
}

void TEventMarkersPageHandler::ShowValues()
{
  TSorBlockKeyEvents1E record;
  if (FillEventFromMarkers(record)) {
    // The record holds thousandths: 250 is shown as 0.25. When no event could be built, the old
    // splice and reflectance texts stay, but the two attenuations are still updated.
    SetText(EventMarkersSpliceDbValue, ViewTexts::Level(record.ReadLoss * 0.001));
    SetText(EventMarkersReflectanceValue, ViewTexts::Level(record.ER * 0.001));
  }
  ShowAttenuation(0, 1, false, EventMarkersLeftFLValue);
  ShowAttenuation(3, 4, true, EventMarkersRightFLValue);
}

void TEventMarkersPageHandler::ShowAttenuation(int from, int to, bool right, TControl* text)
{
  if (FData == nullptr || FRefBox == nullptr)
    return;
  const long p0 = FRefBox->MarkersBox->GetMarker(from)->GetPosition();
  const long p1 = FRefBox->MarkersBox->GetMarker(to)->GetPosition();
  // Equal positions would mean a division by zero below.
  if (p0 == p1) {
    SetText(text, ViewTexts::Level(0));
    return;
  }
  const double slope = right ? FRefBox->RightApproxLine.PointSlope : FRefBox->ApproxLine.PointSlope;
  // The slope is per unit of time, so time difference times slope gives the level drop, which is
  // then divided by the distance in km. A drop of 0.2 over 100000 positions, which is 1 km, shows
  // 0.2. A falling trace gives a positive value.
  const double a = (MarkerTime(*FData, p0) - MarkerTime(*FData, p1)) * slope;
  SetText(text, ViewTexts::Level(a / ((p1 - p0) * 1e-5)));
}

bool TEventMarkersPageHandler::MarkersDifferFromEvent()
{
  const TSorBlockKeyEvents1E* e = RecordAt(FCurrentIndex);
  if (FRefBox == nullptr || FData == nullptr || e == nullptr)
    return false;
  TMarkersBox* box = FRefBox->MarkersBox;
  // Compares positions exactly, after converting the stored time to a position; a marker one
  // position off already counts as different.
  const auto at = [&](int marker, double t) { return box->GetMarker(marker)->GetPosition() == TimeMarkerPosition(t); };
  if (!at(4, e->ML3) || !at(3, e->ML2) || !at(2, e->EPT) || !at(1, e->ML1))
    return true;
  return !at(0, e->ML0) || FEdited;
}

void TEventMarkersPageHandler::SaveEvent()
{
  if (FHasEvent && FRecord != nullptr && FData != nullptr && FRefBox != nullptr) {
    TSorBlockKeyEvents1E& e = *FRecord;
    char code[8] = {};
    // Pads or cuts the code to six characters, so the indexed writes below hit real characters
    // even when the stored code is shorter.
    std::snprintf(code, sizeof(code), "%-6.6s", e.EC.c_str());
    e.EPT = MarkerTimeOf(2);
    // IsEndCodeOf accepts 'D', so a saved end event is still recognised as an end.
    code[1] = FEndEvent ? 'D' : 'M';
    e.EC = code;
    e.ML0 = MarkerTimeOf(0);
    e.ML1 = MarkerTimeOf(1);
    // An end event keeps its stored ML2 and ML3.
    if (!FEndEvent) {
      e.ML2 = MarkerTimeOf(3);
      e.ML3 = MarkerTimeOf(4);
    }
    e.ML4 = 0;
    RecalcEvent(*FData, e, 0);
    // The code is read again because the recalculation gets the record by reference and may have
    // changed it.
    std::snprintf(code, sizeof(code), "%-6.6s", e.EC.c_str());
    // Written after the recalculation so that the type shown on the page wins. A reflective event
    // coded "0M9999" becomes "1M9999".
    code[0] = actEventTypeReflective != nullptr && actEventTypeReflective->Checked() ? '1' : '0';
    e.EC = code;
    if (OnSave)
      OnSave();
  }
  // Cleared even when there was nothing to save.
  FEdited = false;
}

void TEventMarkersPageHandler::ShowEventIndex()
{
  if (!EventTableIndex)
    return;
  std::string text = AnsiString(IndexText).c_str();
  text += ": ";
  if (FNoEvent) {
    text += "N/A";
  } else {
    text += std::to_string(FCurrentIndex);
    // The star marks changes not yet saved: event 3 then shows as "3*" after the index text.
    if (MarkersDifferFromEvent() && FFollowing)
      text += "*";
  }
  EventTableIndex(AnsiString(text.c_str()).ToUnicode());
}

void TEventMarkersPageHandler::UpdateEventType()
{
  if (actEventTypeReflective == nullptr || actEventTypeNonReflective == nullptr)
    return;
  if (FRefBox == nullptr || FData == nullptr) {
    for (TCustomAction* a : {actEventTypeReflective, actEventTypeNonReflective}) {
      a->SetChecked(false);
      a->SetEnabled(false);
    }
    return;
  }
  const auto show = [this](bool reflective) {
    actEventTypeReflective->SetChecked(reflective);
    actEventTypeNonReflective->SetChecked(!reflective);
  };
  // While the type is set by hand neither branch runs, so the user's choice stays. With moved
  // markers the type comes from an event computed on the spot, otherwise from the stored code,
  // where a leading '1' means reflective.
  if (!FEdited && MarkersDifferFromEvent()) {
    TSorBlockKeyEvents1E record;
    FillEventFromMarkers(record);
    actEventTypeReflective->SetEnabled(true);
    actEventTypeNonReflective->SetEnabled(true);
    show(record.EC.c_str()[0] == '1');
  } else if (!FEdited) {
    if (const TSorBlockKeyEvents1E* e = RecordAt(FCurrentIndex))
      show(e->EC.c_str()[0] == '1');
  }
}

bool TEventMarkersPageHandler::InsertMarkEnabled()
{
  if (FRefBox == nullptr || FData == nullptr)
    return false;
  // A negative index is checked against the first event.
  const TSorBlockKeyEvents1E* e = RecordAt(std::max(FCurrentIndex, 0));
  if (e == nullptr)
    return false;
  const TRefRegime regime = FRefBox->GetRegime();
  // A mark at the current event's own position would repeat that event, so marker 2 must have
  // moved away from it.
  return FRefBox->MarkersBox->GetMarker(2)->GetPosition() != TimeMarkerPosition(e->EPT) && regime != rgDeadZone &&
         regime != rgORL;
}
