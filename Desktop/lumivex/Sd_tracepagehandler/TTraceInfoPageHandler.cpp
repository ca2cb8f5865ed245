/*
 * Shows the current trace's parameters on the page and writes the user's edits back to it. Loading
 * turns the positions of markers 1 and 3 into travel times, which stay fixed while a new group
 * index changes the distances. Each edit's change event refreshes the texts that depend on it and
 * then, if the user made the change and the page is active, applies it to the trace and calls the
 * matching callback. Values the page sets itself are marked per edit, so that loading does not
 * write back. Nothing is loaded until both the trace and its box are set.
 */
#include "TTraceInfoPageHandler.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "Opentraces/TRef.h"
#include "Ribbonpagehandler/PageTraceMath.h"
#include "TRefBox.h"
#include "ViewTexts.h"
#include "analysis/EventParameters.h"
#include "analysis/LinkTotals.h"
#include "sor/SorDistance.h"
#include "sor/TLenUnit.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockSupplierParameters.h"
#include "sor/TSorData.h"

using namespace PageTraceMath;

namespace {

constexpr double C = SorDistance::LightKmPerS;

// The index is stored as a whole number of 0.00001 steps: 146800 is 1.468.
double GroupIndexOf(const TSorData& d) { return d.FixedParameters->GI * 0.00001; }

}  // namespace

// The handlers capture this, so they are taken off the edits here; an edit that outlived the page
// would otherwise call into a destroyed object.
TTraceInfoPageHandler::~TTraceInfoPageHandler()
{
  for (TRxSpinEdit* edit : {TraceInfoEditBC, TraceInfoEditRI, TraceInfoEditUO})
    if (edit != nullptr)
      edit->OnChange = nullptr;
}

void TTraceInfoPageHandler::SetRIEdit(TRxSpinEdit* edit)
{
  TraceInfoEditRI = edit;
  if (edit != nullptr) {
    edit->SetValueType(vtFloat);
    edit->SetDecimal(5);
    edit->OnChange = [this](TObject* s) { GroupIndexChanged(s); };
  }
}

void TTraceInfoPageHandler::SetBCEdit(TRxSpinEdit* edit)
{
  TraceInfoEditBC = edit;
  if (edit != nullptr) {
    edit->SetValueType(vtFloat);
    edit->SetDecimal(1);
    edit->OnChange = [this](TObject* s) { BackscatterChanged(s); };
  }
}

void TTraceInfoPageHandler::SetUOEdit(TRxSpinEdit* edit)
{
  TraceInfoEditUO = edit;
  if (edit != nullptr) {
    edit->SetValueType(vtFloat);
    edit->SetDecimal(5);
    edit->SetIncrement(0.00001);
    // A spin edit with no range holds nothing.
    edit->SetMinValue(-1e6);
    edit->SetMaxValue(1e6);
    edit->OnChange = [this](TObject* s) { UserOffsetChanged(s); };
  }
}

// Forgets the trace without clearing the texts or edits. Activate then loads nothing, and the
// apply methods return at once.
void TTraceInfoPageHandler::Reset()
{
  FRef = nullptr;
  FRefBox = nullptr;
}

void TTraceInfoPageHandler::SetEditValue(TRxSpinEdit* edit, double value)
{
  // A value the edit already shows raises no change event: it is not set,
  // so that no mark waits to swallow the user's next edit.
  if (edit == nullptr || edit->Text() == edit->ValueText(edit->CheckValue(value)))
    return;
  (edit == TraceInfoEditBC ? FProgrammaticBC : edit == TraceInfoEditRI ? FProgrammaticRI : FProgrammaticUO) = true;
  // The mark is raised before this call because the change event may arrive inside it.
  edit->SetValue(value);
}

// A null sender is the page calling its own handler to refresh the texts; it counts as
// programmatic and leaves the marks alone. For an edit the mark is used up here, so the next
// change is taken as the user's.
bool TTraceInfoPageHandler::TakeProgrammatic(TObject* Sender)
{
  if (Sender == nullptr)
    return true;
  bool& mark =
      Sender == TraceInfoEditBC ? FProgrammaticBC : (Sender == TraceInfoEditRI ? FProgrammaticRI : FProgrammaticUO);
  const bool was = mark;
  mark = false;
  return was;
}

void TTraceInfoPageHandler::Activate()
{
  if (FRef != nullptr && FRefBox != nullptr) {
    LoadParameters(true);
    TSorData& d = *FRef->Data;
    const double n = GroupIndexOf(d);
    SetText(TraceInfoDateTime, d.FixedParameters->GetDateTimeText().c_str());
    SetText(TraceInfoSupplier, d.SupplierParameters->SN.c_str());
    SetText(TraceInfoMFID, d.SupplierParameters->MFID.c_str());
    char text[64];
    std::snprintf(text, sizeof(text), "%.1lf", d.FixedParameters->AW * 0.1);
    SetText(TraceInfoActualWL, text);
    TLenUnit& unit = ViewTexts::Unit();
    // AR and UO count time in units of 1e-10 s, and C / n is the speed in km/s, so the product is
    // in km. A difference of 1000000 is 100 microseconds of travel.
    const double range = unit.FromKm(C / n * (d.FixedParameters->AR - d.GeneralParameters->UO) * 1e-10);
    unit.FormatRounded(text, sizeof(text), range, range, false);
    SetText(TraceInfoDistRange, text);
    // An override replaces the file's point spacing only when it gives a positive one.
    const double spacing = d.AveragingOverride != 0 && d.MeasuredPointSpacing > 0
                               ? d.MeasuredPointSpacing
                               : d.FixedParameters->GetPointSpacing();
    std::snprintf(text, sizeof(text), "%.2lg", unit.ToSmallUnit(spacing));
    SetText(TraceInfoResolution, text);
    SetEditValue(TraceInfoEditUO, C / n * d.GeneralParameters->UO * 1e-10);
    UserOffsetChanged(nullptr);
  }
  // Set last, so change events during a first load write nothing. On a refresh it is already true,
  // and only the marks hold them back.
  Active = true;
}

void TTraceInfoPageHandler::LoadTraceParameters()
{
  if (FRef != nullptr && FRefBox != nullptr)
    LoadParameters(false);
}

// byRegime blanks the reflection coefficient outside the reflection regime; LoadTraceParameters
// passes false and keeps it in any regime.
void TTraceInfoPageHandler::LoadParameters(bool byRegime)
{
  TSorData& d = *FRef->Data;
  if (TraceInfoEditBC != nullptr) {
    TraceInfoEditBC->SetIncrement(0.1);
    TraceInfoEditBC->SetMinValue(-90);
    TraceInfoEditBC->SetMaxValue(-40);
  }
  // BC is stored as positive tenths: 800 is shown as -80.0.
  SetEditValue(TraceInfoEditBC, d.FixedParameters->BC * -0.1);
  const long p1 = FRefBox->MarkersBox->GetMarker(1)->GetPosition();
  const long p3 = FRefBox->MarkersBox->GetMarker(3)->GetPosition();
  FReflectionCoefficient = ReflectanceBetween(d, MarkerTime(d, p1), MarkerTime(d, p3));
  // A result of exactly 0.001 is treated as no value. Zero makes BackscatterChanged clear the
  // text.
  if (FReflectionCoefficient == 0.001 || (byRegime && FRefBox->GetRegime() != rgReflection))
    FReflectionCoefficient = 0;
  BackscatterChanged(nullptr);
  if (TraceInfoEditRI != nullptr) {
    TraceInfoEditRI->SetIncrement(0.00001);
    TraceInfoEditRI->SetMinValue(1);
    TraceInfoEditRI->SetMaxValue(2);
  }
  SetEditValue(TraceInfoEditRI, GroupIndexOf(d));
  // Reads the index back from the edit, so the times match the value GroupIndexChanged divides by.
  const double ri = TraceInfoEditRI != nullptr ? TraceInfoEditRI->Value() : GroupIndexOf(d);
  // Marker positions count 0.00001 km, so 100000 is 1 km. At index 1.5 light covers about 0.00002
  // km per time unit, which makes that marker's time about 50000.
  FLeftMarkerTime = p1 * 1e-5 / (C / ri * 1e-10);
  FRightMarkerTime = p3 * 1e-5 / (C / ri * 1e-10);
  GroupIndexChanged(nullptr);
}

void TTraceInfoPageHandler::BackscatterChanged(TObject* Sender)
{
  if (FReflectionCoefficient == 0) {
    SetText(ReflCoeffValue, "");
  } else if (FRef != nullptr && TraceInfoEditBC != nullptr) {
    const double stored = FRef->Data->FixedParameters->BC * -0.1;
    // The reflection coefficient moves by as much as the backscatter does: with -80 stored and -45
    // measured, typing -79 shows -44.
    SetText(ReflCoeffValue, ViewTexts::Level(TraceInfoEditBC->Value() + (FReflectionCoefficient - stored)));
  }
  if (!TakeProgrammatic(Sender) && Active)
    ApplyToTrace();
}

void TTraceInfoPageHandler::GroupIndexChanged(TObject* Sender)
{
  const double ri = TraceInfoEditRI != nullptr ? TraceInfoEditRI->Value() : 1.0;
  // An index of zero would divide by zero, so the old distances stay.
  if (ri > 0) {
    SetText(RefrIndexDistToLeft, ViewTexts::Distance(C / ri * FLeftMarkerTime * 1e-10));
    SetText(RefrIndexDistToRight, ViewTexts::Distance(C / ri * FRightMarkerTime * 1e-10));
  }
  if (!TakeProgrammatic(Sender) && Active)
    ApplyToTrace();
}

void TTraceInfoPageHandler::UserOffsetChanged(TObject* Sender)
{
  if (!TakeProgrammatic(Sender) && Active)
    ApplyUserOffset();
}

void TTraceInfoPageHandler::ApplyToTrace()
{
  if (FRef == nullptr || FRefBox == nullptr)
    return;
  TSorData& d = *FRef->Data;
  // Both edits are compared with the trace, so only a value that differs is written, whichever
  // edit raised the event.
  if (TraceInfoEditBC != nullptr && TraceInfoEditBC->Value() != d.FixedParameters->BC * -0.1)
    SetBackscatterCoefficient(d, TraceInfoEditBC->Value());
  if (TraceInfoEditRI != nullptr && TraceInfoEditRI->Value() != GroupIndexOf(d)) {
    const double ri = TraceInfoEditRI->Value();
    SetGroupIndex(d, ri);
    TMarkersBox* box = FRefBox->MarkersBox;
    // The times are kept and the markers moved: going from index 1.5 to 1.6 takes a marker from
    // 100000 to about 93750.
    box->GetMarker(1)->SetPosition(static_cast<long>(std::trunc(C / ri * FLeftMarkerTime * 1e-10 * 100000)));
    box->GetMarker(3)->SetPosition(static_cast<long>(std::trunc(C / ri * FRightMarkerTime * 1e-10 * 100000)));
  }
  if (OnTraceChanged)
    OnTraceChanged(0);
}

void TTraceInfoPageHandler::ApplyUserOffset()
{
  if (FRef == nullptr || TraceInfoEditUO == nullptr)
    return;
  TSorData& d = *FRef->Data;
  const double n = GroupIndexOf(d);
  // A typed offset beyond what the file can hold is held at the limit.
  const double units = std::trunc(TraceInfoEditUO->Value() / (C / n * 1e-10));
  const double held = std::fmax(static_cast<double>(INT32_MIN), std::fmin(static_cast<double>(INT32_MAX), units));
  const int32_t uo = std::isfinite(held) ? static_cast<int32_t>(held) : 0;
  if (uo != d.GeneralParameters->UO)
    d.GeneralParameters->UO = uo;
  if (OnOffsetChanged)
    OnOffsetChanged(0);
}
