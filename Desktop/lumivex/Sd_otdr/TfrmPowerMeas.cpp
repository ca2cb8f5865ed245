/*
 * Builds the optical power window in code and moves it between two full-size panels, one with the
 * warning and readings and one for the zero-level calibration. FormShow picks which reading field
 * is visible from DualDisplay and ServiceMode, and ShowValue then fills a field with each new
 * measurement. The calibration is a handshake through two atomic flags: a button raises
 * CalibrateRequest, and the next ShowValue call ends the calibration and returns to the readings.
 * Hiding the window by any path runs FormHide, which withdraws a pending request and leaves
 * service mode.
 */
#include "TfrmPowerMeas.h"

#include <cmath>
#include <cstdio>

#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/PlaceControl.h"
#include "Vcl_util/TStringResource.h"
#include "otdr_unit/TUnitOTDR.h"
#include "vcl/AnsiString.h"

using namespace vcl;

namespace {

TPanel* PlacePanel(TWinControl* parent, TComponent* owner, int left, int top, int width, int height)
{
  // PlaceControl takes the owner before the parent, the reverse of these helpers. The owner frees
  // the control, the parent only hosts it, so swapping them compiles but misplaces the control.
  auto* panel = PlaceControl<TPanel>(owner, parent, left, top, width, height);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption(u"");
  return panel;
}

TLabel* PlaceLabel(TWinControl* parent, TComponent* owner, int left, int top, int width, int height,
                   const char16_t* caption, bool bold = false)
{
  auto* label = PlaceControl<TLabel>(owner, parent, left, top, width, height);
  // With automatic sizing off the label keeps the given box, which the centring and word wrap need
  // when a translated caption is longer or shorter.
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->SetAlignment(taCenter);
  label->SetCaption(caption);
  if (bold)
    label->Font()->SetStyle(TFontStyles{fsBold});
  return label;
}

// A reading: bold yellow figures on black in a sunken field.
TStaticText* PlaceReading(TWinControl* parent, TComponent* owner, int left, int top, int width, int height)
{
  auto* text = PlaceControl<TStaticText>(owner, parent, left, top, width, height);
  text->SetAutoSize(false);
  text->SetAlignment(taCenter);
  text->SetBorderStyle(sbsSunken);
  text->SetColor(clBlack);
  text->Font()->SetColor(clYellow);
  text->Font()->SetSize(20);
  text->Font()->SetStyle(TFontStyles{fsBold});
  // Stands in the field until ShowValue writes the first reading into it.
  text->SetCaption(u"---");
  return text;
}

// Without a loaded string table the text is empty, so a caller that appends it still gets a usable
// caption.
UnicodeString StringText(int id) { return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(); }

}  // namespace

TfrmPowerMeas::TfrmPowerMeas(TComponent* Owner) : TForm(Owner)
{
  SetCaption(u"Optical power");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetFormStyle(fsStayOnTop);
  SetPosition(poDesktopCenter);
  Font()->SetName(u"Tahoma");
  Font()->SetSize(8);
  SetClientWidth(445);
  SetClientHeight(368);

  panIndicators = PlacePanel(this, this, 0, 0, 445, 368);
  lblMeasStop1 = PlaceLabel(panIndicators, this, 10, 10, 425, 24, u"Attention!", true);
  lblMeasStop1->Font()->SetSize(12);
  lblMeasStop1->Font()->SetColor(clRed);
  lblMeasStop = PlaceLabel(panIndicators, this, 10, 38, 425, 32, u" The OTDR has detected an external signal");
  lblMeasStop2 = PlaceLabel(panIndicators, this, 10, 72, 425, 18, u"");
  lblMeasStop3 = PlaceLabel(panIndicators, this, 10, 92, 425, 18, u"OTDR measurement is locked", true);
  lblMeasStop4 = PlaceLabel(panIndicators, this, 10, 112, 425, 18, u" Disconnect the fiber from the OTDR");

  // panSingle, panDouble and panLinear share the same corner at 40, 140, so only one of them may
  // be visible at a time. FormShow makes that choice on each showing.
  panSingle = PlacePanel(panIndicators, this, 40, 140, 365, 110);
  stxtPowerSM = PlaceReading(panSingle, this, 40, 25, 220, 50);
  lblDBunit = PlaceLabel(panSingle, this, 270, 40, 60, 20, u"dBm", true);

  panDouble = PlacePanel(panIndicators, this, 40, 140, 365, 130);
  lblWL0 = PlaceLabel(panDouble, this, 10, 12, 90, 20, u"1310 nm", true);
  stxtPowerMM0 = PlaceReading(panDouble, this, 110, 2, 180, 45);
  lblOR = PlaceLabel(panDouble, this, 110, 52, 180, 16, u"or");
  lblWL1 = PlaceLabel(panDouble, this, 10, 84, 90, 20, u"1550 nm", true);
  stxtPowerMM1 = PlaceReading(panDouble, this, 110, 74, 180, 45);
  lbldBm = PlaceLabel(panDouble, this, 295, 52, 60, 16, u"dBm", true);

  panLinear = PlacePanel(panIndicators, this, 40, 140, 365, 110);
  stxtPowerLin = PlaceReading(panLinear, this, 40, 25, 285, 50);

  btnZeroLevel = PlaceControl<TButton>(this, panIndicators, 40, 320, 150, 28);
  btnZeroLevel->SetCaption(u"Zero level");
  btnZeroLevel->OnClick = [this](TObject* sender) { btnZeroLevelClick(sender); };
  btnOk = PlaceControl<TButton>(this, panIndicators, 255, 320, 150, 28);
  btnOk->SetCaption(u"&OK");
  btnOk->OnClick = [this](TObject* sender) { btnOkClick(sender); };
  // The button belongs to service mode, and FormShow reveals it there.
  btnOk->SetVisible(false);

  // Covers the whole client area like panIndicators, so the two are swapped by visibility and must
  // not both be shown.
  panCalibration = PlacePanel(this, this, 0, 0, 445, 368);
  lblCalibrationCap = PlaceLabel(panCalibration, this, 10, 40, 425, 24, u"Zero level", true);
  lblCalibrationCap->Font()->SetSize(12);
  lblCalibrationHint =
      PlaceLabel(panCalibration, this, 30, 90, 385, 80, u"Close the OTDR port with its cap, then press Calibrate.");
  btnDoCalibrZero = PlaceControl<TButton>(this, panCalibration, 40, 320, 150, 28);
  btnDoCalibrZero->SetCaption(u"Calibrate");
  btnDoCalibrZero->OnClick = [this](TObject* sender) { btnDoCalibrZeroClick(sender); };
  btnCancelCalibration = PlaceControl<TButton>(this, panCalibration, 255, 320, 150, 28);
  btnCancelCalibration->SetCaption(u"&Cancel");
  btnCancelCalibration->OnClick = [this](TObject* sender) { btnCancelCalibrationClick(sender); };
  panCalibration->SetVisible(false);

  tmrFormClose = new TTimer(this);
  // An interval of 0 keeps a VCL timer from firing, so the window stays open until SetCloseDelay
  // gives it a time.
  tmrFormClose->SetInterval(0);
  tmrFormClose->OnTimer = [this](TObject* sender) { tmrFormCloseTimer(sender); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  // Comes last because it touches labels and buttons from all the panels, which must exist by
  // then.
  LoadStrings();
}

void TfrmPowerMeas::LoadStrings()
{
  SetControlCaptionFromResource(lblMeasStop1, StringResource, 29101);
  SetControlCaptionFromResource(lblMeasStop, StringResource, 29102);
  SetControlCaptionFromResource(lblMeasStop2, StringResource, 29103);
  SetControlCaptionFromResource(lblMeasStop3, StringResource, 29104);
  SetControlCaptionFromResource(lblMeasStop4, StringResource, 29105);
  SetControlCaptionFromResource(btnZeroLevel, StringResource, 29106);
  // The heading of the calibration panel shares text 29106 with the button that opens it, so the
  // two stay alike in every language. Both dBm labels share 29110 in the same way.
  SetControlCaptionFromResource(lblCalibrationCap, StringResource, 29106);
  SetControlCaptionFromResource(lblCalibrationHint, StringResource, 29107);
  SetControlCaptionFromResource(btnDoCalibrZero, StringResource, 29108);
  SetControlCaptionFromResource(lblOR, StringResource, 29109);
  SetControlCaptionFromResource(lbldBm, StringResource, 29110);
  SetControlCaptionFromResource(lblDBunit, StringResource, 29110);
  SetControlCaptionFromResource(btnCancelCalibration, StringResource, 1001);
  SetControlCaptionFromResource(btnOk, StringResource, 1000);
}

// Replaces the built-in 1310 and 1550 captions with the unit's own photodiode wavelengths. The
// loop stops at two labels or at PhdWeightCount, whichever is smaller. A W of 1625 gives "1625"
// followed by text 2012, or the bare number when no string table is loaded.
void TfrmPowerMeas::SetWavelengthCaptions(const TUnitOTDR& unit)
{
  TLabel* labels[] = {lblWL0, lblWL1};
  for (int i = 0; i < 2 && i < TUnitOTDR::PhdWeightCount; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", unit.PhdWeights[i].W);
    labels[i]->SetCaption(AnsiString(number).ToUnicode() + StringText(2012));
  }
}

void TfrmPowerMeas::ShowValue(int value, int mode, bool over)
{
  // A pending request means this value belongs to the calibration. Cancelling here also serves as
  // the normal end of it: the readings panel comes back and both flags are settled, while
  // LastValue keeps the previous reading.
  if (CalibrateRequest.load(std::memory_order_acquire)) {
    // The reading that made the zero level is not shown.
    btnCancelCalibrationClick(this);
    return;
  }
  LastValue = value;
  char text[32];
  // The value comes in thousandths of the displayed unit: -23456 is shown as "-23.5", and with
  // over set as ">-23.5".
  std::snprintf(text, sizeof text, over ? ">%.1lf" : "%.1lf", value * 0.001);
  // Mode -1 goes to the linear field whatever the display kind. Otherwise a single display ignores
  // the mode, and a dual one puts mode 0 in the upper field and other modes in the lower.
  TStaticText* field = mode == -1 ? stxtPowerLin : !DualDisplay ? stxtPowerSM : mode != 0 ? stxtPowerMM1 : stxtPowerMM0;
  field->SetCaption(AnsiString(text).ToUnicode());
}

// The flag is inverted against SetVisible: true hides the five warning lines, false shows them.
void TfrmPowerMeas::ShowWarningLabels(bool hide)
{
  for (TLabel* label : {lblMeasStop1, lblMeasStop, lblMeasStop2, lblMeasStop3, lblMeasStop4})
    label->SetVisible(!hide);
}

void TfrmPowerMeas::SetCloseDelay(unsigned ms)
{
  tmrFormClose->SetInterval(ms);
  if (ms == 0) {
    SetControlCaptionFromResource(btnOk, StringResource, 1000);
  } else {
    char seconds[16];
    // Whole seconds, rounded to the nearest: 2600 ms becomes 2.6 + 0.5 = 3.1 and is cut to 3.
    std::snprintf(seconds, sizeof seconds, "%i", static_cast<int>(ms * 0.001 + 0.5));
    btnOk->SetCaption(btnOk->Caption() + u" (" + AnsiString(seconds).ToUnicode() + u")");
  }
  Show();
}

// Starts from the normal layout and then overrides it for service mode, so ServiceMode has to be
// set before the window is shown. The visibility of panLinear chosen here is later read back by
// btnCancelCalibrationClick as the record of how the window was opened.
void TfrmPowerMeas::FormShow(TObject*)
{
  panDouble->SetVisible(DualDisplay);
  panSingle->SetVisible(!DualDisplay);
  panLinear->SetVisible(false);
  if (!ServiceMode.load(std::memory_order_acquire)) {
    btnOk->SetVisible(false);
  } else {
    panDouble->SetVisible(false);
    panSingle->SetVisible(false);
    panLinear->SetVisible(true);
    btnOk->SetVisible(true);
    ShowWarningLabels(true);
  }
}

void TfrmPowerMeas::FormHide(TObject* sender)
{
  // Must run before the flag is cleared, because it sets ServiceMode again from panLinear. In the
  // other order a window opened in service mode would leave the flag true after closing.
  btnCancelCalibrationClick(sender);
  ServiceMode.store(false, std::memory_order_release);
}

// Only swaps the panels. Nothing is requested until the user presses Calibrate, so going back from
// here has no effect on the measurement.
void TfrmPowerMeas::btnZeroLevelClick(TObject*)
{
  panIndicators->SetVisible(false);
  panCalibration->SetVisible(true);
}

void TfrmPowerMeas::btnDoCalibrZeroClick(TObject*)
{
  // Stored before the request, so a thread that sees CalibrateRequest as true through an acquiring
  // load also sees ServiceMode as true.
  ServiceMode.store(true, std::memory_order_release);
  CalibrateRequest.store(true, std::memory_order_release);
}

void TfrmPowerMeas::btnCancelCalibrationClick(TObject*)
{
  panIndicators->SetVisible(true);
  panCalibration->SetVisible(false);
  CalibrateRequest.store(false, std::memory_order_release);
  // Calibration forces ServiceMode on, so the earlier state is recovered from panLinear: visible
  // means the window was opened in service mode and stays in it.
  ServiceMode.store(panLinear->Visible(), std::memory_order_release);
}

void TfrmPowerMeas::btnOkClick(TObject*) { Hide(); }

void TfrmPowerMeas::tmrFormCloseTimer(TObject*)
{
  Hide();
  // Takes the seconds that SetCloseDelay appended off the button again.
  SetControlCaptionFromResource(btnOk, StringResource, 1000);
}
