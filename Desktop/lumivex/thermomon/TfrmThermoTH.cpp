/*
 * Builds the thresholds dialog in code and carries three rows of settings between its controls and
 * [THRESHOLDS] of the ini file. Each showing reads the file into the controls, and only the OK
 * handler writes them back, so values typed before a Cancel are replaced at the next showing. The
 * file numbers its keys from 1 while the control arrays start at 0, and it holds the thresholds as
 * whole thousandths of a degree.
 */
#include "TfrmThermoTH.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ThermoControls.h"
#include "ThermoIni.h"
#include "utility/TIni.h"
#include "vcl/Format.h"

using namespace vcl;

namespace {

constexpr int Rows = 3;
// Detection reads as many thresholds as THCount says; the form's three
// must all count.
constexpr int FormThresholds = 3;

// Appends the row number, so "TH" and 2 give "TH2"; a result longer than 31 characters would be
// cut.
std::string Key(const char* name, int n)
{
  char key[32];
  std::snprintf(key, sizeof key, "%s%d", name, n);
  return key;
}

// Thousandths of a degree toward zero, of the value as shown (one
// decimal): 36.6 x 1000 in binary is 36599.99..., which must stay 36600.
int32_t Thousandths(double value) { return static_cast<int32_t>(std::round(value * 10000.0) / 10.0); }

}  // namespace

TfrmThermoTH::TfrmThermoTH(TComponent* owner) : TForm(owner), iniPath(ThermoIniPath())
{
  SetCaption(u"Порог для температуры");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons() << biSystemMenu);
  SetPosition(poMainFormCenter);
  SetClientWidth(258);
  SetClientHeight(159);
  Font()->SetName(u"Tahoma");
  Font()->SetSize(8);

  lblThreshold = PlaceLabel(this, this, 100, 10, u"Порог");
  lblLine = PlaceLabel(this, this, 190, 10, u"Линия");
  // The rows start at y = 30, 60 and 90, so the last edit, 21 high, ends at 111, above the buttons
  // at 124.
  for (int i = 0; i < Rows; ++i) {
    const int y = 30 + 30 * i;
    cbxEnableTH[i] = PlaceControl<TCheckBox>(this, this, 16, y + 2, 60, 17);
    cbxEnableTH[i]->SetCaption(UnicodeString().sprintf(u"№ %d", i + 1));
    EditThermoTH[i] = PlaceControl<TRxSpinEdit>(this, this, 80, y, 90, 21);
    EditThermoTH[i]->SetValueType(vtFloat);
    EditThermoTH[i]->SetDecimal(1);
    EditThermoTH[i]->SetIncrement(0.1);
    EditThermoTH[i]->SetAlignment(taRightJustify);
    cbxDrawTHLine[i] = PlaceControl<TCheckBox>(this, this, 198, y + 2, 17, 17);
  }
  btnOk = PlaceControl<TBitBtn>(this, this, 40, 124, 80, 25);
  btnOk->SetKind(bkOK);
  btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
  btnCancel = PlaceControl<TBitBtn>(this, this, 138, 124, 80, 25);
  btnCancel->SetKind(bkCancel);
  // The file is read on showing, not here, so a path set after construction still takes effect.
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TfrmThermoTH::FormShow(TObject*)
{
  TIni ini(iniPath.c_str());
  ini.Load();
  TIniSection* s = ini.AddSection("THRESHOLDS");
  for (int n = 1; n <= Rows; ++n) {
    cbxEnableTH[n - 1]->SetChecked(s->GetInt(Key("isTH", n).c_str(), 0) != 0);
    cbxDrawTHLine[n - 1]->SetChecked(s->GetInt(Key("isVisible", n).c_str(), 0) != 0);
    // A stored 36600 shows as 36.6; a missing key gives 0.
    EditThermoTH[n - 1]->SetValue(s->GetDouble(Key("TH", n).c_str(), 0) * 0.001);
  }
}

void TfrmThermoTH::btnOkClick(TObject*)
{
  TIni ini(iniPath.c_str());
  // Loaded before the writes, so that THCount below is the file's own value.
  ini.Load();
  const char* section = "THRESHOLDS";
  for (int n = 1; n <= Rows; ++n)
    ini.SetInt(section, Key("TH", n).c_str(), Thousandths(EditThermoTH[n - 1]->Value()));
  for (int n = 1; n <= Rows; ++n)
    ini.SetInt(section, Key("isTH", n).c_str(), cbxEnableTH[n - 1]->Checked() ? 1 : 0);
  for (int n = 1; n <= Rows; ++n)
    ini.SetInt(section, Key("isVisible", n).c_str(), cbxDrawTHLine[n - 1]->Checked() ? 1 : 0);
  // A missing or smaller count becomes 3, while a count of 5 stays 5.
  const int count = ini.AddSection(section)->GetInt("THCount", 0);
  ini.SetInt(section, "THCount", std::max(count, FormThresholds));
  ini.Save();
}
