/*
 * Moves traces up and down by changing their VerticalShift. RefListChanged and RefBoxChanged
 * supply the list with its current trace and the box that shows them; until both have been given,
 * the shift and align actions do nothing. The arrows move the current trace or, while the align
 * button is down, spread the others around it. Repaint then refreshes the box, and ShiftRestore
 * puts the whole list back to its starting levels.
 */
#include "TfrmRefShift.h"

#include <cmath>

#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Ribbonpagehandler/PageTraceMath.h"
#include "TRefBox.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "sor/TSorData.h"

namespace {

// The fallback is used only when no string table is loaded.
UnicodeString TableText(int id, const char16_t* fallback)
{
  return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(fallback);
}

}  // namespace

TfrmRefShift::TfrmRefShift(TComponent* AOwner) : TForm(AOwner)
{
  SetHelpContext(1039);
  SetBorderIcons(TBorderIcons() << biSystemMenu);
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetPosition(poDesktopCenter);
  SetClientWidth(259);
  SetClientHeight(170);
  grShift = new TGroupBox(this);
  grShift->SetParent(this);
  grShift->SetBounds(8, 7, 241, 124);
  lblShiftUp = new TLabel(this);
  lblShiftUp->SetParent(grShift);
  lblShiftUp->SetAutoSize(false);
  lblShiftUp->SetAlignment(taRightJustify);
  lblShiftUp->SetBounds(6, 30, 137, 16);
  lblShiftDown = new TLabel(this);
  lblShiftDown->SetParent(grShift);
  lblShiftDown->SetAutoSize(false);
  lblShiftDown->SetAlignment(taRightJustify);
  lblShiftDown->SetBounds(6, 58, 137, 16);
  UpDown = new TUpDown(this);
  UpDown->SetParent(grShift);
  UpDown->SetBounds(150, 27, 32, 48);
  UpDown->SetWrap(true);
  UpDown->SetTabStop(true);
  // btNext is the up arrow, so the argument is true for a shift upwards.
  UpDown->OnClick = [this](TObject*, TUDBtnType button) { UpDownShift(button == btNext); };
  UpDown->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { UpDownMouseUp(); };
  btnAlign = new TSpeedButton(this);
  btnAlign->SetParent(grShift);
  btnAlign->SetBounds(187, 27, 32, 48);
  // A speed button alone in its group stays down once pressed unless all may be up; with this it
  // works as an on/off switch.
  btnAlign->SetAllowAllUp(true);
  btnAlign->SetGroupIndex(1);
  btnAlign->SetCaption(u"=");
  btnAlign->OnClick = [this](TObject* s) { btnAlignClick(s); };
  btnAlign->SetEnabled(false);
  btnShiftRestore = new TBitBtn(this);
  btnShiftRestore->SetParent(this);
  btnShiftRestore->SetBounds(7, 137, 165, 25);
  btnShiftRestore->OnClick = [this](TObject* s) { ShiftRestore(s); };
  btnOk = new TBitBtn(this);
  btnOk->SetParent(this);
  btnOk->SetBounds(187, 137, 65, 25);
  // Both Cancel and Default are set, so Esc and Enter press the same button.
  btnOk->SetCancel(true);
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnOk->OnClick = [this](TObject*) { Hide(); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  // Closing only hides the form, so its list, box and step are still there when it is shown again.
  OnClose = [](TObject*, TCloseAction& action) { action = caHide; };
  LoadCaptions();
}

void TfrmRefShift::LoadCaptions()
{
  grShift->SetCaption(TableText(21004, u"Shift trace vertically"));
  lblShiftUp->SetCaption(TableText(21001, u"Shift up:"));
  btnShiftRestore->SetCaption(TableText(21002, u"&Restore position"));
  lblShiftDown->SetCaption(TableText(21003, u"Shift down:"));
  btnOk->SetCaption(TableText(1000, u"&OK"));
}

// Puts the align button 5 pixels right of the arrows from their actual width: 150 + 32 + 5 = 187.
void TfrmRefShift::FormActivate(TObject*)
{
  UpDown->SetBounds(150, 27, 32, 48);
  btnAlign->SetBounds(UpDown->Left() + UpDown->Width() + 5, 27, 32, 48);
}

// The current trace is taken only when the list's index lies within it; otherwise FRef is null and
// the caption is empty.
void TfrmRefShift::RefListChanged(TRefList* list)
{
  LoadCaptions();
  // A closed window's list is forgotten: nothing is shifted without one.
  FRefList = list;
  FRef = list != nullptr && list->CurrentIndex >= 0 && list->CurrentIndex < list->Count()
             ? list->Items(list->CurrentIndex)
             : nullptr;
  SetCaption(FRef != nullptr ? ExtractFileName(FRef->FileName) : UnicodeString());
  // Aligning needs a second trace to move, so a list of one leaves the button off.
  btnAlign->SetEnabled(list != nullptr && list->Count() > 1);
}

// The step is the box's value for 1 pixel, cut to a whole number: 12.7 becomes 12. Without a box
// it is 0.
void TfrmRefShift::RefBoxChanged(TRefBox* box)
{
  LoadCaptions();
  FRefBox = box;
  FStep = box != nullptr ? static_cast<int>(std::trunc(box->MarkersBox->ValuesInPixels(1))) : 0;
}

void TfrmRefShift::Repaint()
{
  if (FRefBox == nullptr)
    return;
  FRefBox->MarkersBox->ShiftMarkers(0);
  FRefBox->Invalidate();
}

// Called for each click, and repeatedly while an arrow is held down. FClicks counts the calls
// since the mouse button was last released.
void TfrmRefShift::UpDownShift(bool up)
{
  if (FRefList == nullptr || FRef == nullptr || FRefBox == nullptr)
    return;
  // The first five calls use the fine step; the sixth finds FClicks at 5 and changes to the value
  // for 10 pixels, so a held arrow speeds up.
  if (FClicks > 4)
    FStep = static_cast<int>(std::trunc(FRefBox->MarkersBox->ValuesInPixels(10)));
  ++FClicks;
  // A smaller VerticalShift lies higher, so up is negative.
  const double sign = up ? -1 : 1;
  if (btnAlign->Down()) {
    int n = 0;
    for (int i = 0; i < FRefList->Count(); ++i) {
      TRef* trace = FRefList->Items(i);
      if (trace == FRef)
        continue;
      ++n;
      // The distance grows with the place in the list: with a step of 20 upwards, the other traces
      // move by -20, -40 and -60, and the current one stays.
      trace->VerticalShift += sign * n * FStep;
    }
  } else {
    FRef->VerticalShift += sign * FStep;
  }
  Repaint();
}

// Releasing the button ends the fast run: the count starts again and the step returns to 1 pixel.
void TfrmRefShift::UpDownMouseUp()
{
  FClicks = 0;
  FStep = FRefBox != nullptr ? static_cast<int>(std::trunc(FRefBox->MarkersBox->ValuesInPixels(1))) : 0;
}

void TfrmRefShift::ShiftRestore(TObject*)
{
  if (FRefList != nullptr)
    for (int i = 0; i < FRefList->Count(); ++i)
      FRefList->Items(i)->VerticalShift = FRefList->Items(i)->Data->HighestLevel * 1000;
  // The button is released as well, so the next arrow click moves the current trace alone.
  btnAlign->SetDown(false);
  Repaint();
  LoadCaptions();
}

double TfrmRefShift::LevelAt(const TRef* trace, long position) const
{
  return PageTraceMath::LevelAtPosition(*trace->Data, position);
}

// Runs when the button goes down and when it comes up; coming up changes no shift, so the traces
// stay where they are.
void TfrmRefShift::btnAlignClick(TObject*)
{
  LoadCaptions();
  if (!btnAlign->Down() || FRefList == nullptr || FRef == nullptr || FRefBox == nullptr)
    return;
  // The position of marker 1 is read once, so the levels of all traces are taken at the same
  // place.
  const long p = FRefBox->MarkersBox->GetMarker(1)->GetPosition();
  const double d = LevelAt(FRef, p) * 1000 - FRef->VerticalShift;
  const double spacing = static_cast<double>(FRefBox->MarkersBox->ValuesInPixels(5));
  int n = 0;
  for (int i = 0; i < FRefList->Count(); ++i) {
    TRef* trace = FRefList->Items(i);
    if (trace == FRef)
      continue;
    // Only the other traces are counted, so the spacing grows by 1, 2, 3 without a gap at the
    // current trace's place.
    ++n;
    trace->VerticalShift = trace->Data->HighestLevel * 1000 + (LevelAt(trace, p) * 1000 - d) + n * spacing;
  }
  Repaint();
}
