/*
 * Turns the positions of markers 1 and 3 into the texts of the page. Activate and Refresh both
 * lead to ShowValues, but only when a trace and its box are set; Reset takes both away again.
 */
#include "TModeORLPageHandler.h"

#include "EventEditing.h"
#include "Opentraces/TRef.h"
#include "Ribbonpagehandler/PageTraceMath.h"
#include "TRefBox.h"
#include "ViewTexts.h"
#include "analysis/LinkTotals.h"
#include "sor/TSorData.h"

using namespace PageTraceMath;

void TModeORLPageHandler::Activate()
{
  // The callback runs before the pointers are tested, so a trace or box it sets is used in this
  // same activation.
  if (OnActivate)
    OnActivate();
  if (FRefBox != nullptr && FRef != nullptr)
    ShowValues();
  Active = true;
}

void TModeORLPageHandler::Refresh()
{
  if (FRefBox != nullptr && FRef != nullptr)
    ShowValues();
}

void TModeORLPageHandler::Reset()
{
  FRef = nullptr;
  FRefBox = nullptr;
}

void TModeORLPageHandler::ShowValues()
{
  // Both pointers and the trace's Data must be valid here, as ShowValues does not test them
  // itself.
  TSorData& d = *FRef->Data;
  const long p1 = FRefBox->MarkersBox->GetMarker(1)->GetPosition();
  const long p3 = FRefBox->MarkersBox->GetMarker(3)->GetPosition();
  // Positions count in steps of 1e-5: 250000 is shown as 2.5.
  SetText(OrlLengthLValue, ViewTexts::Distance(p1 * 1e-5));
  SetText(OrlLengthRValue, ViewTexts::Distance(p3 * 1e-5));
  SetText(OrlLengthRLValue, ViewTexts::Distance((p3 - p1) * 1e-5));
  SetText(ORLdBValue, ViewTexts::Level(LevelAtPosition(d, p1) - LevelAtPosition(d, p3)));
  const double t1 = MarkerTime(d, p1), t3 = MarkerTime(d, p3);
  // A temperature trace has no return loss.
  SetText(ORLdBkmValue, TraceKind(d) == "TC" ? "" : ViewTexts::Level(CalcOrl(d, t1, t3)));
  SetText(ORLReflectanceValue, ViewTexts::Level(CalcPeakReflectance(&d, t1, t3)));
}
