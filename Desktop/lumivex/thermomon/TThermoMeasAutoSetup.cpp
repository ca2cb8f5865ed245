/*
 * Shows the automation preferences in a dialog and writes them back when OK is clicked; Cancel
 * leaves the preference record untouched. The constructor loads the controls first and attaches
 * the handlers last, calling the three update methods itself in between. These methods enable the
 * controls that belong to a checked box or radio button, and the one for the measurement group
 * also derives mode, the value OK stores.
 */
#include "TThermoMeasAutoSetup.h"

#include <cmath>

#include "ThermoControls.h"
#include "vcl/AnsiString.h"
#include "vcl/TOpenDialog.h"

using namespace vcl;

namespace {

// One day. Even this limit stays within an int once turned into milliseconds: 86,400,000.
constexpr int MaxIntervalSeconds = 86400;

// A disabled edit keeps its window colour, so the grey has to be set along with the state.
void SetEditEnabled(TEdit* e, bool on)
{
  e->SetEnabled(on);
  e->SetColor(on ? clWindow : clBtnFace);
}

}  // namespace

TThermoMeasAutoSetup::TThermoMeasAutoSetup(TComponent* owner, TRefPreferences* prefs) : TForm(owner), preferences(prefs)
{
  SetCaption(u"Автоматизация ");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(340);
  SetClientHeight(356);
  Font()->SetName(u"Tahoma");
  Font()->SetSize(8);

  gbTemplate = PlaceControl<TGroupBox>(this, this, 8, 8, 324, 76);
  gbTemplate->SetCaption(u" Шаблон ");
  cbxTemplateAutoOpen = PlaceControl<TCheckBox>(this, gbTemplate, 12, 20, 300, 17);
  cbxTemplateAutoOpen->SetCaption(u"Автоматически открывать шаблон");
  EditThermoTemplate = PlaceControl<TEdit>(this, gbTemplate, 12, 44, 264, 21);
  EditThermoTemplate->SetShowHint(true);
  btnBrowseForTemplate = PlaceControl<TButton>(this, gbTemplate, 282, 43, 30, 23);
  btnBrowseForTemplate->SetCaption(u"...");

  gbMeas = PlaceControl<TGroupBox>(this, this, 8, 92, 324, 104);
  gbMeas->SetCaption(u" Автоматическое измерение ");
  rbNo = PlaceControl<TRadioButton>(this, gbMeas, 12, 20, 130, 17);
  rbNo->SetCaption(u"Нет");
  rbContinuously = PlaceControl<TRadioButton>(this, gbMeas, 12, 44, 130, 17);
  rbContinuously->SetCaption(u"Непрерывно");
  rbInterval = PlaceControl<TRadioButton>(this, gbMeas, 12, 70, 130, 17);
  rbInterval->SetCaption(u"С интервалом, сек.:");
  EditAutoMeasInterval = PlaceControl<TRxSpinEdit>(this, gbMeas, 146, 68, 80, 21);
  EditAutoMeasInterval->SetValueType(vtInteger);
  EditAutoMeasInterval->SetMinValue(0);
  EditAutoMeasInterval->SetMaxValue(MaxIntervalSeconds);
  EditAutoMeasInterval->SetAlignment(taRightJustify);
  cbxCreateThermoSeries = PlaceControl<TCheckBox>(this, gbMeas, 126, 20, 194, 17);
  cbxCreateThermoSeries->SetCaption(u"Создавать график температуры");

  gbSave = PlaceControl<TGroupBox>(this, this, 8, 204, 324, 108);
  gbSave->SetCaption(u" Сохранение ");
  cbxAutoSave = PlaceControl<TCheckBox>(this, gbSave, 12, 20, 300, 17);
  cbxAutoSave->SetCaption(u"Автоматическое сохранение");
  EditAutoSaveFolder = PlaceControl<TEdit>(this, gbSave, 12, 44, 264, 21);
  EditAutoSaveFolder->SetShowHint(true);
  btnBrowseForAutoSaveFolder = PlaceControl<TButton>(this, gbSave, 282, 43, 30, 23);
  btnBrowseForAutoSaveFolder->SetCaption(u"...");
  lblAutoSaveFileName = PlaceLabel(this, gbSave, 12, 78, u"Имя файла:");
  EditAutoSaveFileName = PlaceControl<TEdit>(this, gbSave, 80, 74, 196, 21);

  btnOK = PlaceControl<TButton>(this, this, 176, 322, 75, 25);
  btnOK->SetCaption(u"OK");
  btnOK->SetModalResult(mrOk);
  btnOK->SetDefault(true);
  btnCancel = PlaceControl<TButton>(this, this, 257, 322, 75, 25);
  btnCancel->SetCaption(u"Cancel");
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetCancel(true);

  // The state first, the handlers after: setting a box runs its OnClick.
  cbxTemplateAutoOpen->SetChecked(preferences->TemplateAutoLoad != 0);
  cbxCreateThermoSeries->SetChecked(preferences->AutoPlot != 0);
  cbxAutoSave->SetChecked(preferences->AutoSave != 0);
  // No handler is attached yet, so the dependent controls are brought in line with the boxes by
  // hand.
  UpdateTemplateControls();
  UpdateSaveControls();
  // The position in the array is the stored AutoMeas value: 0 none, 1 continuous, 2 with a pause.
  // A stored value outside this range checks no button; mode then becomes 0, and OK saves that.
  TRadioButton* radios[] = {rbNo, rbContinuously, rbInterval};
  if (preferences->AutoMeas >= 0 && preferences->AutoMeas <= 2)
    radios[preferences->AutoMeas]->SetChecked(true);
  // Has to follow the choice of the radio button, since mode is read from it.
  UpdateMeasControls();
  // Division drops the rest: 1500 ms shows as 1 and 300 ms as 0. The number is kept so that OK can
  // tell whether the user changed it.
  shownSeconds = preferences->AutoMeasInterval / 1000;
  EditAutoMeasInterval->SetValue(shownSeconds);
  EditThermoTemplate->SetText(preferences->TemplatePath);
  // Set by hand, because the change handler that keeps the hint equal to the text is attached
  // further down.
  EditThermoTemplate->SetHint(EditThermoTemplate->Text());
  EditAutoSaveFolder->SetText(preferences->AutoSaveDir);
  EditAutoSaveFileName->SetText(preferences->FileNameTemplate);

  cbxTemplateAutoOpen->OnClick = [this](TObject*) { UpdateTemplateControls(); };
  cbxAutoSave->OnClick = [this](TObject*) { UpdateSaveControls(); };
  for (TRadioButton* r : radios)
    r->OnClick = [this](TObject*) { UpdateMeasControls(); };
  EditThermoTemplate->OnChange = [this](TObject* s) { EditThermoTemplateChange(s); };
  btnBrowseForTemplate->OnClick = [this](TObject* s) { btnBrowseForTemplateClick(s); };
  btnBrowseForAutoSaveFolder->OnClick = [this](TObject* s) { btnBrowseForAutoSaveFolderClick(s); };
  btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
}

void TThermoMeasAutoSetup::UpdateTemplateControls()
{
  const bool on = cbxTemplateAutoOpen->Checked();
  SetEditEnabled(EditThermoTemplate, on);
  btnBrowseForTemplate->SetEnabled(on);
}

void TThermoMeasAutoSetup::UpdateSaveControls()
{
  const bool on = cbxAutoSave->Checked();
  SetEditEnabled(EditAutoSaveFolder, on);
  SetEditEnabled(EditAutoSaveFileName, on);
  btnBrowseForAutoSaveFolder->SetEnabled(on);
  lblAutoSaveFileName->SetEnabled(on);
}

void TThermoMeasAutoSetup::UpdateMeasControls()
{
  EditAutoMeasInterval->SetEnabled(rbInterval->Checked());
  EditAutoMeasInterval->SetColor(rbInterval->Checked() ? clWindow : clBtnFace);
  // Must use the same numbers as the order of the radio buttons in the constructor, or a saved
  // mode would come back as another one.
  mode = rbContinuously->Checked() ? 1 : rbInterval->Checked() ? 2 : 0;
}

void TThermoMeasAutoSetup::EditThermoTemplateChange(TObject*)
{
  // The hint carries the full path, which can be longer than the edit is wide.
  EditThermoTemplate->SetHint(EditThermoTemplate->Text());
}

void TThermoMeasAutoSetup::btnBrowseForTemplateClick(TObject*)
{
  auto dialog = std::make_unique<TOpenDialog>(this);
  dialog->SetFilter(u"Рефлектограммы (*.sor)|*.sor|Все файлы (*.*)|*.*");
  dialog->SetFileName(EditThermoTemplate->Text());
  // Cancel leaves the edit as it was; a chosen file goes in through SetText, whose change event
  // also renews the hint.
  if (dialog->Execute())
    EditThermoTemplate->SetText(dialog->FileName());
}

void TThermoMeasAutoSetup::btnBrowseForAutoSaveFolderClick(TObject*)
{
  // Passed in as the present folder and overwritten by the choice; the edit takes it only when the
  // selection was confirmed.
  UnicodeString folder = EditAutoSaveFolder->Text();
  if (SelectFolder(u"", folder))
    EditAutoSaveFolder->SetText(folder);
}

void TThermoMeasAutoSetup::btnOKClick(TObject*)
{
  // The mode was kept current by the radio button handlers, so the buttons need not be read again.
  preferences->AutoMeas = mode;
  // Stored 1500 ms shows 1: left at 1, the interval stays 1500, while entering 2 stores 2000. A
  // stored interval of whole seconds is simply written again, since nothing can be lost.
  const double seconds = EditAutoMeasInterval->Value();
  preferences->AutoPlot = cbxCreateThermoSeries->Checked() ? 1 : 0;
  preferences->TemplateAutoLoad = cbxTemplateAutoOpen->Checked() ? 1 : 0;
  preferences->AutoSave = cbxAutoSave->Checked() ? 1 : 0;
  // Whole seconds cannot show 300 ms: an interval the user left as shown
  // keeps its milliseconds.
  if (static_cast<int>(std::trunc(seconds)) != shownSeconds || preferences->AutoMeasInterval % 1000 == 0)
    preferences->AutoMeasInterval = static_cast<int>(std::trunc(seconds * 1000));
  // Paths and file name are stored even when their box is unchecked, so they are there again when
  // the option is switched back on.
  preferences->TemplatePath = EditThermoTemplate->Text();
  preferences->AutoSaveDir = EditAutoSaveFolder->Text();
  preferences->FileNameTemplate = EditAutoSaveFileName->Text();
}
