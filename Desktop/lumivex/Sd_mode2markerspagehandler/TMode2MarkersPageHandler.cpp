/*
 * Shows the positions of markers 1 and 3, their distance and the loss between them, and connects
 * the page's lock and approximation actions. Activate and Refresh both lead to ShowValues, which
 * needs FRefBox and FRef; while either is null the texts stay as they are. Reset clears both
 * pointers, so nothing is shown again until they are set.
 */
#include "TMode2MarkersPageHandler.h"

#include "Opentraces/TRef.h"
#include "Ribbonpagehandler/PageTraceMath.h"
#include "TRefBox.h"
#include "ViewTexts.h"
#include "sor/TSorData.h"

using namespace PageTraceMath;

// The handlers capture this, so they are removed here; an action that outlives the page would
// otherwise call into a destroyed object.
TMode2MarkersPageHandler::~TMode2MarkersPageHandler()
{
  if (actEventsMarkersLockMarker != nullptr)
    actEventsMarkersLockMarker->OnExecute = nullptr;
  if (actTwoMarkersShowApproxLine != nullptr)
    actTwoMarkersShowApproxLine->OnExecute = nullptr;
}

void TMode2MarkersPageHandler::SetApproxLineAction(TCustomAction* action)
{
  actTwoMarkersShowApproxLine = action;
  if (action != nullptr)
    action->OnExecute = [this, action](TObject*) {
      if (OnApproximation)
        OnApproximation(action);
    };
}

void TMode2MarkersPageHandler::SetLockAction(TCustomAction* action)
{
  actEventsMarkersLockMarker = action;
  if (action != nullptr)
    action->OnExecute = [this, action](TObject*) {
      // The box is looked up at each click, not when the action is connected, so the handler
      // follows a change of FRefBox and does nothing after Reset.
      if (FRefBox == nullptr)
        return;
      if (action->Checked())
        FRefBox->LockMarkers();
      else
        FRefBox->UnlockMarkers();
    };
}

bool TMode2MarkersPageHandler::IsApproxLineShown() const
{
  return actTwoMarkersShowApproxLine != nullptr && actTwoMarkersShowApproxLine->Checked();
}

void TMode2MarkersPageHandler::Activate()
{
  try {
    if (OnActivate)
      OnActivate();
    if (FRefBox != nullptr && FRef != nullptr)
      ShowValues();
  } catch (...) {
    // A failing mode switch leaves the page as it was.
  }
  Active = true;
}

void TMode2MarkersPageHandler::Refresh()
{
  if (FRefBox != nullptr && FRef != nullptr)
    ShowValues();
}

void TMode2MarkersPageHandler::Reset()
{
  FRef = nullptr;
  FRefBox = nullptr;
}

void TMode2MarkersPageHandler::ShowValues()
{
  const TSorData& d = *FRef->Data;
  const long p1 = FRefBox->MarkersBox->GetMarker(1)->GetPosition();
  const long p3 = FRefBox->MarkersBox->GetMarker(3)->GetPosition();
  const double span = (p3 - p1) * 1e-5;
  // Markers at the same place would give a division by zero; with 1.0 the value per length equals
  // the plain loss. Positions 100000 and 350000 give a span of 2.5, so a loss of 0.5 shows as 0.2.
  const double divisor = p3 == p1 ? 1.0 : span;
  SetText(TwoMarkersLengthValue, ViewTexts::Distance(p1 * 1e-5));
  SetText(TwoMarkersRValue, ViewTexts::Distance(p3 * 1e-5));
  SetText(TwoMarkersRLValue, ViewTexts::Distance(span));
  // The fitted slope times the time between the markers; the two-point value below uses just the
  // levels at the markers.
  const double lsa = (MarkerTime(d, p1) - MarkerTime(d, p3)) * FRefBox->ApproxLine.PointSlope;
  SetText(TwoMarkersLSADbValue, ViewTexts::Level(lsa));
  SetText(TwoMarkersLSADbKmValue, ViewTexts::Level(lsa / divisor));
  const double twoPoint = LevelAtPosition(d, p1) - LevelAtPosition(d, p3);
  SetText(TwoMarkers2PtDbValue, ViewTexts::Level(twoPoint));
  SetText(TwoMarkers2PtDbKmValue, ViewTexts::Level(twoPoint / divisor));
}
