/*
 * Shows a temperature trace read from a file as a chart with three threshold lines, a balloon for
 * the hottest point, an alarm and a status bar. The constructor builds menus, controls and timers;
 * a one-shot timer then opens the trace and the dialog named in the start options. Opening a trace
 * drops the old controller, replaces the data and builds a new controller on it, which decides
 * whether a threshold is exceeded. The threshold dialog, the controller and the drawn lines share
 * one ini file, so both lines and controller reload after the dialog closes with OK.
 */
#include "TfrmThermoUi.h"

#include <cstdio>

#include "Opentraces/TTraceFiles.h"
#include "thermo/ThermoTrace.h"
#include "thermomon/TTemperatureExcessFrame.h"
#include "thermomon/TTemperatureStatisticsSeries.h"
#include "thermomon/TTemperatureStatisticsSetupDlg.h"
#include "thermomon/TThermoMeasAutoSetup.h"
#include "thermomon/TfrmThermoTH.h"
#include "thermomon/ThermoIni.h"
#include "utility/TIni.h"
#include "vcl/FileUtils.h"
#include "vcl/Format.h"
#include "vcl/ShortCuts.h"
#include "vcl/TApplication.h"
#include "vcl/TMenuItem.h"
#include "vcl/TOpenDialog.h"

using namespace vcl;

namespace {

TMenuItem* AddItem(TComponent* owner, TMenuItem* parent, const UnicodeString& caption, const UnicodeString& shortCut,
                   TNotifyEvent onClick)
{
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  if (!shortCut.IsEmpty())
    item->SetShortCut(TextToShortCut(shortCut));
  item->OnClick = std::move(onClick);
  parent->Add(item);
  return item;
}

std::string Joined(const std::string& folder, const char* name)
{
  return folder.empty() || folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// TColor holds blue, green and red from the high byte down, so 0x000080FF is orange and 0x00008000
// a mid green.
constexpr TColor LineColours[3] = {clRed, static_cast<TColor>(0x000080FF), static_cast<TColor>(0x00008000)};

}  // namespace

// One shared set of options. The form's constructor already reads the folders from it, so they
// must be filled in before the form is created.
ThermoUiOptions& TfrmThermoUi::StartOptions()
{
  static ThermoUiOptions options;
  return options;
}

namespace {

// The program's preferences, or those kept below the configuration folder.
std::unique_ptr<TRefPreferences> PreferencesFor(const std::string& configFolder)
{
  if (configFolder.empty())
    return std::make_unique<TRefPreferences>();
  ForceDirectories(UnicodeString(AnsiString(configFolder.c_str())) + u"\\etc_gui");
  return std::make_unique<TRefPreferences>(UnicodeString(AnsiString(configFolder.c_str())) + u"\\");
}

}  // namespace

// Members are initialised in the order the class declares them: options must come before
// preferencesFile, which uses its folder, and that before preferences, which dereferences it.
TfrmThermoUi::TfrmThermoUi(TComponent* owner)
    : TForm(owner),
      options(StartOptions()),
      preferencesFile(PreferencesFor(options.configFolder)),
      preferences(*preferencesFile)
{
  if (options.configFolder.empty())
    thermoIni = ThermoIniPath();
  else
    thermoIni = Joined(options.configFolder, "Thermo.ini");
  preferences.Read();
  // Applied after Read(), so that a stored folder doesn't replace the one given at the start.
  if (!options.statisticsFolder.empty())
    preferences.ThermoStatisticsDir = UnicodeString(AnsiString(options.statisticsFolder.c_str()));

  SetCaption(u"Температура");
  SetPosition(poDesigned);
  SetBounds(20, 20, 900, 640);

  menu = new TMainMenu(this);
  auto* file = new TMenuItem(this);
  file->SetCaption(u"&Файл");
  menu->Items()->Add(file);
  AddItem(this, file, u"&Открыть...", u"Ctrl+O", [this](TObject* s) { OpenClick(s); });
  AddItem(this, file, u"-", u"", nullptr);
  AddItem(this, file, u"&Выход", u"", [this](TObject*) { Close(); });
  auto* thermo = new TMenuItem(this);
  thermo->SetCaption(u"&Температура");
  menu->Items()->Add(thermo);
  AddItem(this, thermo, u"Порог для температуры...", u"Ctrl+T",
          [this](TObject* s) { actModeThermoThresholdExecute(s); });
  AddItem(this, thermo, u"Автоматизация...", u"Ctrl+A", [this](TObject* s) { actMeasThermoAutomationExecute(s); });
  AddItem(this, thermo, u"Statistics", u"Ctrl+M", [this](TObject* s) { actCmpTStatExecute(s); });
  SetMenu(menu);

  status = new TStatusBar(this);
  status->SetParent(this);
  status->SetSimplePanel(false);

  traceBox = new TChart(this);
  traceBox->SetParent(this);
  traceBox->SetAlign(alClient);
  traceBox->SetColor(clWhite);
  traceBox->Legend()->SetVisible(false);
  traceBox->Title()->SetCaption(u"");
  traceBox->LeftAxis()->Title()->SetCaption(u"Температура, °C");
  traceBox->BottomAxis()->Title()->SetCaption(u"Расстояние, км");
  curve = new TFastLineSeries(this);
  curve->SetSeriesColor(clBlue);
  curve->SetParentChart(traceBox);
  for (int i = 0; i < 3; ++i) {
    lines[i] = new TFastLineSeries(this);
    lines[i]->SetSeriesColor(LineColours[i]);
    lines[i]->SetParentChart(traceBox);
  }

  // Must exist before the first UpdateStatus(), which uses the player without a null check.
  alertPlayer = std::make_unique<TAlertPlayer>(this);
  alertPlayer->CreatePlayer();

  // The status follows the alarm, which starts and stops on its own.
  statusTimer = new TTimer(this);
  statusTimer->SetInterval(200);
  statusTimer->OnTimer = [this](TObject*) { UpdateStatus(); };
  // Opening the trace and the modal dialogs wait for this timer, so the constructor can finish
  // first.
  startTimer = new TTimer(this);
  startTimer->SetInterval(100);
  startTimer->OnTimer = [this](TObject* s) { ShowStart(s); };
  startTimer->SetEnabled(true);
  UpdateStatus();
}

TfrmThermoUi::~TfrmThermoUi()
{
  // The controller was given raw pointers to the trace data and the alert player, so it goes
  // before the members that own them.
  controller.reset();
  preferences.Write();
}

void TfrmThermoUi::ShowStart(TObject*)
{
  // Disabled first: a modal dialog below keeps handling messages, and the 100 ms timer would
  // otherwise fire again and open a second one.
  startTimer->SetEnabled(false);
  if (!options.trace.empty())
    OpenTrace(options.trace);
  switch (options.start) {
  case ThermoUiOptions::Start::Thresholds:
    actModeThermoThresholdExecute(this);
    break;
  case ThermoUiOptions::Start::Automation:
    actMeasThermoAutomationExecute(this);
    break;
  case ThermoUiOptions::Start::Statistics:
    actCmpTStatExecute(this);
    break;
  default:
    break;
  }
}

void TfrmThermoUi::OpenClick(TObject*)
{
  auto dialog = std::make_unique<TOpenDialog>(this);
  dialog->SetFilter(u"Рефлектограммы (*.sor)|*.sor|Все файлы (*.*)|*.*");
  if (dialog->Execute())
    OpenTrace(AnsiString(dialog->FileName()).c_str());
}

bool TfrmThermoUi::OpenTrace(const std::string& path)
{
  // The file is read into a local object, so a failed or unsuitable one leaves the current trace
  // untouched.
  auto loaded = std::make_unique<TRef>(UnicodeString(AnsiString(path.c_str())));
  if (!TTraceFiles::ReadSorFile(loaded.get())) {
    Application->MessageBox(u"Не удалось открыть файл " + UnicodeString(AnsiString(path.c_str())), Caption(),
                            MB_OK | MB_ICONERROR);
    return false;
  }
  if (loaded->Data->ZRVParameters == nullptr || loaded->Data->ZRVParameters->GetTraceKind() != 2) {
    Application->MessageBox(u"Файл не содержит температурной рефлектограммы", Caption(), MB_OK | MB_ICONWARNING);
    return false;
  }
  // The old controller was built on the old trace's data and has to go before ref is replaced and
  // frees it.
  controller.reset();
  ref = std::move(loaded);
  SetCaption(u"Температура - " + ExtractFileName(UnicodeString(AnsiString(path.c_str()))));
  PlotTrace();
  EnterTemperatureMode();
  return true;
}

void TfrmThermoUi::PlotTrace()
{
  curve->Clear();
  TSorData* t = ref->Data.get();
  const int n = t->DataPoints->GetPointsCount();
  // One point in four is plenty for the curve of a long fibre.
  const int step = n > 8000 ? n / 4000 : 1;
  // Used only to turn point indexes into distances; the form's own controller doesn't exist yet
  // while the trace is plotted.
  TTemperatureController geometry(t);
  // Above 8000 points the curve is thinned to between 4000 and 6000: 20000 points give step 5 and
  // 4000 drawn, 8001 give step 2 and 4001 drawn.
  for (int i = 0; i < n; i += step)
    curve->AddXY(geometry.PointDistance(i), TemperatureAt(*t, i));
  traceBox->LeftAxis()->SetAutomatic(false);
  traceBox->LeftAxis()->SetMinMax(0, 80);
}

void TfrmThermoUi::EnterTemperatureMode()
{
  controller = std::make_unique<TTemperatureController>(ref->Data.get());
  // The path is set before LoadThresholds() reads from it, and the frame is created before
  // CheckThresholds() below may show it.
  controller->SetIniPath(thermoIni);
  controller->LoadThresholds();
  controller->CreateExcessFrame(this);
  controller->SetAlertPlayer(alertPlayer.get());
  if (balloon == nullptr) {
    balloon = new TBalloonTip(traceBox);
    balloon->SetVisible(false);
    balloon->SetLeft(60);
    balloon->SetTop(20);
    balloon->SetAnchorRect(traceBox->ClientRect());
  }
  LoadThresholdLines();
  CheckThresholds();
  UpdateBalloon();
}

void TfrmThermoUi::CheckThresholds()
{
  if (!controller)
    return;
  if (controller->CheckThresholds())
    controller->ShowExcessFrame();
  else
    controller->HideExcessFrame();
  UpdateStatus();
}

void TfrmThermoUi::LoadThresholdLines()
{
  TIni ini(thermoIni.c_str());
  ini.Load();
  TIniSection* s = ini.AddSection("THRESHOLDS");
  // The settings come straight from the ini file and not from the controller, so this works before
  // a trace is open; the lines then run from 0 to 1.
  const double x0 = curve->Count() > 0 ? curve->XValues()->Value(0) : 0;
  const double x1 = curve->Count() > 0 ? curve->XValues()->Value(curve->Count() - 1) : 1;
  for (int n = 1; n <= 3; ++n) {
    lines[n - 1]->Clear();
    char key[32];
    std::snprintf(key, sizeof key, "isTH%d", n);
    const bool on = s->GetInt(key, 0) != 0;
    std::snprintf(key, sizeof key, "isVisible%d", n);
    const bool visible = s->GetInt(key, 0) != 0;
    std::snprintf(key, sizeof key, "TH%d", n);
    // Thresholds are stored in thousandths: 45000 is drawn at 45.
    const double t = s->GetDouble(key, 0) * 0.001;
    if (on && visible) {
      lines[n - 1]->AddXY(x0, t);
      lines[n - 1]->AddXY(x1, t);
    }
  }
  traceBox->Invalidate();
}

void TfrmThermoUi::UpdateBalloon()
{
  if (!controller || balloon == nullptr)
    return;
  int point = 0;
  const double t = controller->GetMaxTemperature(0, ref->Data.get()->DataPoints->GetPointsCount(), &point);
  TSorBlockKeyEvents1E* event = nullptr;
  double offset = 0;
  const int number = controller->FindNearestEvent(point, &event, &offset);
  balloon->SetReferenceNumber(number);
  // Without an event the name stays empty; otherwise trailing blanks are cut, so "A12  " is shown
  // as "A12".
  std::string name = event ? event->CMT.c_str() : "";
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  balloon->SetReferenceName(UnicodeString(AnsiString(name.c_str())));
  balloon->SetTemperature(t);
  balloon->SetDistance(controller->PointDistance(point));
  balloon->SetReferenceOffset(offset);
  balloon->SetVisible(preferences.ShowMaxTemperatureTip != 0);
  balloon->BringToFront();
}

void TfrmThermoUi::UpdateStatus()
{
  UnicodeString text;
  if (alertPlayer->SourceCount() > 0)
    text = alertPlayer->IsPlaying() ? u"Тревога: сигнал и тон" : u"Тревога: тон";
  else
    text = u"Тревоги нет";
  if (controller)
    text += UnicodeString().sprintf(u"    Порогов включено: %d", static_cast<int>(controller->Thresholds().size()));
  status->SetCaption(text);  // the window text: the first part
  statusTimer->SetEnabled(true);
}

void TfrmThermoUi::actModeThermoThresholdExecute(TObject*)
{
  auto form = std::make_unique<TfrmThermoTH>(this);
  form->SetIniPath(thermoIni);
  if (form->ShowModal() != mrOk)
    return;
  // The lines are redrawn even without a trace; the controller needs its own reload before the
  // thresholds are checked again.
  LoadThresholdLines();
  if (controller) {
    controller->LoadThresholds();
    CheckThresholds();
  }
}

void TfrmThermoUi::actMeasThermoAutomationExecute(TObject*)
{
  auto dialog = std::make_unique<TThermoMeasAutoSetup>(this, &preferences);
  // No instrument here, so no series whose pause would change.
  if (dialog->ShowModal() == mrOk)
    preferences.Write();
}

void TfrmThermoUi::actCmpTStatExecute(TObject*)
{
  TRefFilePropertiesList result;
  {
    auto dialog = std::make_unique<TTemperatureStatisticsSetupDlg>(this, &result, &preferences);
    if (dialog->ShowModal() == mrOk) {
      auto chart = std::make_unique<TTemperatureStatisticsSeries>(this, &result);
      chart->ShowModal();
    }
  }
  // The list holds plain pointers that this method must free. The scope above has ended by now, so
  // the dialog and the chart, which were given the list's address, are already destroyed.
  for (TRefFileProperties* r : result)
    delete r;
}

void TfrmThermoUi::WndProc(TMessage& message)
{
  if (message.Msg == WM_BALLOON_CLOSED) {
    // Closing the balloon keeps it hidden for later traces too: UpdateBalloon() reads this
    // preference, and the destructor writes the preferences.
    preferences.ShowMaxTemperatureTip = 0;
    return;
  }
  // The base class handles the resize first, so that the frame is centred afterwards.
  TForm::WndProc(message);
  if (message.Msg == WM_SIZE && controller)
    controller->CenterExcessFrame();
}
