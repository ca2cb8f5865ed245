/*
 * Builds the threshold dialog in code, fills it from a trace and writes the values back on OK. The
 * trace keeps each threshold as an unsigned 16-bit count of thousandths, while the edits show
 * decimals. Reflectance is stored positive but shown negative, so its sign is turned on loading
 * and again on saving. Closing the dialog any other way than through Ok leaves the trace as it
 * was.
 */
#include "TfrmTH.h"

#include <cmath>

#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "TfrmChild.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "ViewTexts.h"
#include "sor/TLenUnit.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

namespace {

// The fallback text serves when no string table is loaded.
UnicodeString TableText(int id, const char16_t* fallback)
{
  return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(fallback);
}

// Adding a half before truncating absorbs floating point error: 349.9999 becomes 350, not 349. The
// limits come before the cast, because converting a double outside 0 to 65535 to uint16_t is
// undefined.
uint16_t Rounded(double x)
{
  const double v = std::trunc(x + 0.5);
  return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

}  // namespace

TfrmTH::TfrmTH(TfrmChild* owner, TRef* trace) : TForm(owner)
{
  SetHelpContext(1033);
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons() << biSystemMenu);
  SetPosition(poDesktopCenter);
  SetClientWidth(320);
  SetClientHeight(151);
  lblCaption = new TGroupBox(this);
  lblCaption->SetParent(this);
  lblCaption->SetBounds(8, 4, 304, 108);
  lblCaption->SetCaption(TableText(29001, u"Analysis thresholds"));
  // The ranges keep every stored value within 16 bits: 65 x 1000 is 65000, below 65535. The
  // reflectance range is negative because that edit shows the turned sign.
  const struct {
    TLabel** label;
    TRxSpinEdit** edit;
    TLabel** unit;
    int id;
    const char16_t* text;
    double step, low, high;
    int decimals;
  } rows[4] = {
      {&lblLT, &EditLT, &lblLTU, 29002, u"Event loss - LT:", 0.01, 0, 65, 2},
      {&lblRT, &EditRT, &lblRTU, 29003, u"Reflectance - RT:", 0.1, -65, -0.0, 1},
      {&lblET, &EditET, &lblETU, 29004, u"End-of-Fiber - ET:", 0.01, 0, 65, 2},
      {&lblCT, &EditCT, &lblCTU, 29005, u"Fiber loss - CT:", 0.01, 0, 65, 3},
  };
  for (int i = 0; i < 4; ++i) {
    // Rows start at 18, 40, 62 and 84, so the last edit ends at 105, inside the group box's height
    // of 108.
    const int top = 18 + i * 22;
    auto* label = new TLabel(this);
    label->SetParent(lblCaption);
    label->SetAutoSize(false);
    label->SetAlignment(taRightJustify);
    label->SetBounds(8, top + 3, 150, 16);
    label->SetCaption(TableText(rows[i].id, rows[i].text));
    *rows[i].label = label;
    auto* edit = new TRxSpinEdit(this);
    edit->SetParent(lblCaption);
    edit->SetBounds(164, top, 80, 21);
    edit->SetValueType(vtFloat);
    edit->SetIncrement(rows[i].step);
    edit->SetDecimal(rows[i].decimals);
    edit->SetMinValue(rows[i].low);
    edit->SetMaxValue(rows[i].high);
    edit->Tag = i + 1;
    *rows[i].edit = edit;
    auto* unit = new TLabel(this);
    unit->SetParent(lblCaption);
    unit->SetBounds(250, top + 3, 50, 16);
    *rows[i].unit = unit;
  }
  lblLTU->SetCaption(AnsiString(ViewTexts::Unit().GetLevelUnitName()).ToUnicode());
  lblRTU->SetCaption(lblLTU->Caption());
  lblETU->SetCaption(lblLTU->Caption());
  // Fibre loss is a level per length, so its unit joins both names.
  lblCTU->SetCaption(lblLTU->Caption() + u"/" + AnsiString(ViewTexts::Unit().GetName(0)).ToUnicode());
  btnOk = new TBitBtn(this);
  btnOk->SetParent(this);
  btnOk->SetKind(bkOK);
  btnOk->SetBounds(150, 118, 75, 25);
  btnOk->SetCaption(TableText(1000, u"&OK"));
  btnOk->OnClick = [this](TObject* s) { Ok(s); };
  btnCancel = new TBitBtn(this);
  btnCancel->SetParent(this);
  btnCancel->SetKind(bkCancel);
  btnCancel->SetBounds(235, 118, 75, 25);
  btnCancel->SetCaption(TableText(1001, u"&Cancel"));

  // A trace passed in wins over the window's current one. With neither, the edits stay unfilled
  // and Ok merely closes the dialog.
  FRef = trace != nullptr ? trace : (owner != nullptr ? owner->CurrentRef() : nullptr);
  if (FRef == nullptr)
    return;
  SetCaption(ExtractFileName(FRef->FileName));
  const TSorData& d = *FRef->Data;
  EditLT->SetValue(d.FixedParameters->LT / 1000.0);
  // A stored 40000 is shown as -40; Ok multiplies by -1000 to get 40000 back.
  EditRT->SetValue(-(d.FixedParameters->RT / 1000.0));
  EditET->SetValue(d.FixedParameters->ET / 1000.0);
  // The block holding CT may be absent. Then 0 is shown, and Ok writes nothing for it.
  EditCT->SetValue(d.ZRVParameters ? d.ZRVParameters->CT / 1000.0 : 0.0);
}

void TfrmTH::Ok(TObject*)
{
  if (FRef != nullptr) {
    TSorData& d = *FRef->Data;
    d.FixedParameters->LT = Rounded(EditLT->CheckValue(EditLT->Value()) * 1000);
    d.FixedParameters->RT = Rounded(EditRT->CheckValue(EditRT->Value()) * -1000);
    d.FixedParameters->ET = Rounded(EditET->CheckValue(EditET->Value()) * 1000);
    if (d.ZRVParameters)
      d.ZRVParameters->CT = Rounded(EditCT->CheckValue(EditCT->Value()) * 1000);
  }
  SetModalResult(mrOk);
}
