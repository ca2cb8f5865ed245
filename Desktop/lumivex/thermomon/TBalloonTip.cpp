/*
 * Builds the tip in code and turns the values it is given into captions. The setters keep the
 * value and rewrite their label at once. The number, offset and name of the reference event share
 * one label, which UpdateReferenceText composes anew from the stored fields after each of their
 * setters, so these may come in any order. The close button hides the tip and tells the main form
 * by a posted message.
 */
#include "TBalloonTip.h"

#include <cmath>

#include "TTemperatureController.h"
#include "ThermoControls.h"
#include "vcl/AnsiString.h"
#include "vcl/Format.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "win/user.h"

using namespace vcl;

namespace {

constexpr TColor TipColour = static_cast<TColor>(0x00CCFFFF);  // pale yellow

}  // namespace

TBalloonTip::TBalloonTip(TWinControl* box) : TFrame(box)
{
  SetParent(box);
  SetBounds(0, 0, 283, 153);
  SetColor(TipColour);
  OnClick = [](TObject*) {};

  // The panel leaves 31 pixels free on every side: 31 + 221 + 31 = 283 and 31 + 91 + 31 = 153, so
  // its size goes with the bounds set above.
  InfoPanel = PlaceControl<TPanel>(this, this, 31, 31, 221, 91);
  InfoPanel->SetBevelOuter(bvNone);
  InfoPanel->SetColor(TipColour);
  InfoImage = PlaceControl<TImage>(this, InfoPanel, 13, 11, 32, 32);
  DrawSystemIcon(InfoImage, IDI_INFORMATION);
  Label1 = PlaceControl<TLabel>(this, InfoPanel, 59, 13, 102, 13);
  Label1->SetCaption(u"Макс. температура:");
  lblTemperature = PlaceControl<TLabel>(this, InfoPanel, 59, 28, 102, 18);
  lblTemperature->Font()->SetName(u"Tahoma");
  lblTemperature->Font()->SetHeight(-16);
  lblTemperature->Font()->SetStyle(TFontStyles() << fsBold);
  lblDistance = PlaceControl<TLabel>(this, InfoPanel, 59, 51, 126, 13);
  lblNearestEvent = PlaceControl<TLabel>(this, InfoPanel, 59, 67, 150, 13);
  for (TControl* c : {static_cast<TControl*>(InfoPanel), static_cast<TControl*>(InfoImage),
                      static_cast<TControl*>(Label1), static_cast<TControl*>(lblTemperature),
                      static_cast<TControl*>(lblDistance), static_cast<TControl*>(lblNearestEvent)})
    c->OnClick = [](TObject*) {};
  CloseBtn = PlaceControl<TSpeedButton>(this, InfoPanel, 191, 8, 18, 18);
  CloseBtn->SetCaption(u"X");
  CloseBtn->OnClick = [this](TObject* s) { CloseBtnClick(s); };
}

TBalloonTip::~TBalloonTip() = default;

void TBalloonTip::SetTemperature(double t)
{
  temperature = t;
  lblTemperature->SetCaption(UnicodeString().sprintf(u"%.1f °C", t));
}

// Replaces all three texts but leaves the stored distance and reference fields alone, so a later
// reference setter writes the event line again.
void TBalloonTip::SetNoTemperature()
{
  temperature = TTemperatureController::NoTemperature;
  lblTemperature->SetCaption(u"нет данных");
  lblDistance->SetCaption(u"температура не вычислена");
  lblNearestEvent->SetCaption(u"");
}

void TBalloonTip::SetDistance(double km)
{
  distance = km;
  lblDistance->SetCaption(UnicodeString().sprintf(u"%.4f км", km));
}

void TBalloonTip::SetReferenceNumber(int number)
{
  referenceNumber = number;
  UpdateReferenceText();
}

void TBalloonTip::SetReferenceOffset(double km)
{
  referenceOffset = km;
  UpdateReferenceText();
}

void TBalloonTip::SetReferenceName(const UnicodeString& name)
{
  // An event named by blanks only (the file's empty comment) is known by its number.
  referenceName = name.Trim();
  UpdateReferenceText();
}

void TBalloonTip::UpdateReferenceText()
{
  // The sign is written apart from the number, which is printed without one; zero counts as plus.
  // Number 3 without a name and an offset of -0.25 give "№ 3: -0.2500 км".
  const UnicodeString sign = referenceOffset >= 0 ? u"+" : u"-";
  UnicodeString text;
  if (referenceName.IsEmpty())
    text.sprintf(u"№ %d: %s%.4f км", referenceNumber, sign, std::fabs(referenceOffset));
  else
    text.sprintf(u"\"%s\": %s%.4f км", referenceName, sign, std::fabs(referenceOffset));
  lblNearestEvent->SetCaption(text);
}

void TBalloonTip::CloseBtnClick(TObject*)
{
  SetVisible(false);
  // Posted, not sent: the form handles the message only after this click handler has returned to
  // the message loop.
  if (Application->MainForm() != nullptr)
    PostMessageW(Application->MainForm()->Handle(), WM_BALLOON_CLOSED, 0, 0);
}
