/*
 * Builds a window whose buttons drive the instrument link against an instrument simulated in this
 * same process. The constructor writes the ini files first, then points the program's globals at
 * objects this window owns, and last creates the serial line, the instrument on it and the link
 * host. ConnectBy has to succeed before StartMeasurement does anything, and the buttons' work goes
 * through host_ or through the ini files. Shutdown takes it all down, users before what they use.
 */
#include "TfrmLinkHost.h"

#include <windows.h>

#include <fstream>

#include "Sd_otdr/TfrmPort.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TModules.h"
#include "standin/path.h"
#include "vcl/AnsiString.h"

using namespace vcl;

namespace {

const char kModel[] =
    "[ACTUAL]\r\nMODEL=500\r\n[720]\r\nFDLL=fdll_sim.dll\r\nFILE=param.ini\r\nFINILAS=laser.ini\r\n"
    "FMEAS=meas.ini\r\nFDSP=dsp.bin\r\nFTYP=R7\r\n";
// SetExternalLight appends a power line to this text, so [module] must stay the last section and
// the text must end with a line break.
const char kModule[] =
    "[Unit]\r\nID=SM/13/15\r\nOMSN=A1234\r\nTL=2\r\nkPW=10\r\n[SM13]\r\nNW=1310\r\n[SM15]\r\nNW=1550\r\n"
    "[PhD]\r\nALV=-30\r\nTW=2\r\nW0=1310\r\nK0=0.5\r\nW1=1550\r\nK1=-0.3\r\n[module]\r\npower_linear=-2.6\r\n"
    "steps=40\r\nstep_ms=150\r\n";

// Replaces the whole file. Binary mode keeps the \r\n as written, and the temporary stream closes
// the file before the function returns.
void WriteFile(const std::filesystem::path& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TfrmLinkHost::TfrmLinkHost(TComponent* Owner) : TForm(Owner)
{
  SetCaption(u"Instrument link");
  SetBorderStyle(bsSingle);
  // Top left, out of the way of the windows it opens in the middle.
  SetPosition(poDesigned);
  SetLeft(8);
  SetTop(8);
  SetClientWidth(460);
  SetClientHeight(205);
  Font()->SetName(u"Tahoma");
  Font()->SetSize(8);
  // Sets folder_, which the log path and the link host below are built from.
  PrepareProgramFolder();

  strings_ = std::make_unique<TStringResource>();
  for (const TBuiltinStrings& table : BuiltinStringTables)
    strings_->AddArray(table.Pairs, table.Count);
  // The globals are plain pointers to objects held by members here, so Shutdown clears them.
  StringResource = strings_.get();
  log_ = std::make_unique<TLogFile>((folder_ + "share\\reflect.log").c_str(), true, 0);
  LogFile = log_.get();
  modules_ = std::make_unique<TModules>(ProgramFolderPath());
  Modules = modules_.get();
  line_ = std::make_unique<win::serial::PseudoTerminal>(u"COM3");
  instrument_ = std::make_unique<SerialInstrument>(*line_);
  host_ = std::make_unique<InstrumentLinkHost>(folder_);
  // Centred on this small window it would hide its buttons.
  host_->ProgressWindow->SetPosition(poScreenCenter);

  AddButton(10, 10, u"Connect", [this] { ConnectBy("COM"); });
  AddButton(160, 10, u"Connect slowly", [this] { ConnectBy("SLOW"); });
  AddButton(310, 10, u"Connect to nothing", [this] { ConnectBy("USB"); });
  AddButton(10, 50, u"Power meter", [this] { host_->ShowPowerMeter(); });
  AddButton(160, 50, u"External light", [this] { SetExternalLight(true); });
  AddButton(310, 50, u"No light", [this] { SetExternalLight(false); });
  AddButton(10, 90, u"Setup progress", [this] {
    host_->ProgressWindow->Warning = 0;
    host_->ProgressWindow->ProgressBar->SetPosition(2);
    host_->ProgressWindow->Show();
  });
  AddButton(160, 90, u"Bad connection", [this] {
    host_->ProgressWindow->Hide();
    host_->ProgressWindow->Warning = 1;
    host_->ProgressWindow->Show();
  });
  AddButton(310, 90, u"Port", [this] { ShowPortDialog(); });
  AddButton(10, 130, u"Measure", [this] { StartMeasurement(); });
  AddButton(160, 130, u"Stop", [this] { StopMeasurement(1); });
  AddButton(310, 130, u"Quick stop", [this] { StopMeasurement(3); });
  lblConnected = new TStaticText(this);
  lblConnected->SetParent(this);
  lblConnected->SetBounds(10, 180, 440, 16);
  lblConnected->SetCaption(u"Not connected");
  // The polling thread and the instrument's threads end with the window,
  // before the program's own objects go at its exit.
  OnClose = [this](TObject*, TCloseAction&) { Shutdown(); };
}

TfrmLinkHost::~TfrmLinkHost() { Shutdown(); }

// Does nothing without an initialised instrument or while a measurement is still running. The
// trace window is made once and serves later runs too.
void TfrmLinkHost::StartMeasurement()
{
  TOTDR* otdr = host_->Instrument.get();
  if (otdr == nullptr || otdr->Initialised == 0 || (measure_ != nullptr && !measure_->Finished()))
    return;
  if (measure_ != nullptr)
    measure_->WaitFor();
  if (view_ == nullptr)
    view_ = std::make_unique<TfrmTraceView>(this);
  view_->ModuleManager = Modules;
  view_->Show();
  if (otdr->PrepareMeasure() == 0)
    return;
  // Created suspended: the fields below are set before Start, so the thread cannot run without
  // them.
  measure_ = std::make_unique<TMeasure>(true, view_.get(), otdr);
  measure_->ShareFolder = folder_ + "share\\";
  measure_->AutomaticSetup = 0;
  measure_->Start();
}

// The main window's stop: the request, a short sleep, the wait.
void TfrmLinkHost::StopMeasurement(int request)
{
  if (measure_ == nullptr || host_->Instrument == nullptr)
    return;
  host_->Instrument->StopRequest = request;
  Sleep(100);
  // Blocks this window until the thread has ended. The ended thread stays in measure_ until the
  // next start or Shutdown.
  measure_->WaitFor();
}

void TfrmLinkHost::ShowPortDialog()
{
  TfrmPort dialog(this, folder_, &host_->Flags);
  dialog.Connect = [this] { ConnectBy("COM"); };
  dialog.FreePort = [this] {
    // Polling stops first, so that it does not go on using a port that has been given up.
    host_->StopPowerPolling();
    if (host_->Instrument != nullptr)
      host_->Instrument->ReleasePort();
  };
  dialog.ShowModal();
}

// Runs on close and again from the destructor; the second run finds the pointers empty and changes
// nothing.
void TfrmLinkHost::Shutdown()
{
  if (measure_ != nullptr) {
    // The same request as Quick stop, made before the wait and while the instrument still exists.
    if (host_ != nullptr && host_->Instrument != nullptr)
      host_->Instrument->StopRequest = 3;
    measure_->WaitFor();
    measure_.reset();
  }
  host_.reset();
  instrument_.reset();
  line_.reset();
  Modules = nullptr;
  modules_.reset();
  LogFile = nullptr;
  log_.reset();
  // Only the global is cleared here; strings_ itself goes with the window's members.
  StringResource = nullptr;
}

TButton* TfrmLinkHost::AddButton(int left, int top, const char16_t* caption, std::function<void()> action)
{
  auto* button = new TButton(this);
  button->SetParent(this);
  button->SetBounds(left, top, 140, 30);
  button->SetCaption(caption);
  button->OnClick = [action](TObject*) { action(); };
  return button;
}

// Rewrites both files at each start, so a power line left by SetExternalLight in an earlier run is
// gone.
void TfrmLinkHost::PrepareProgramFolder()
{
  const std::filesystem::path program = win::ProgramFolder();
  for (const char* sub : {"etc", "lib", "share"})
    std::filesystem::create_directories(program / sub);
  WriteFile(program / "etc" / "Model.ini", kModel);
  WriteFile(program / "lib" / "fdll_sim.ini", kModule);
  folder_ = TString(AnsiString(ProgramFolderPath()).c_str());
}

// The port type picks a library from the [port] section: COM gives link_serial.dll, SLOW gives
// link_slow.dll, and USB has no entry, which makes it the connection to nothing.
void TfrmLinkHost::ConnectBy(const char* portType)
{
  WriteFile(win::ProgramFolder() / "etc" / "otdr_reflect.ini",
            std::string("[hardware]\r\nport_type=") + portType +
                "\r\nport_name=COM3\r\nport_speed=115200\r\n[port]\r\nCOM=link_serial.dll\r\nSLOW=link_slow.dll\r\n");
  // The slow link holds its connection until it is let go: a cancel lets
  // it go, so that the wait for the thread ends.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, u"link_slow_release");
  // CreateEventW opens an event of this name if one exists and leaves its state alone. It is
  // manual-reset, so a signal from an earlier connect would otherwise still be set.
  ResetEvent(release);
  host_->BeginConnect();
  bool connected = false;
  host_->ConnectionWindow = std::make_unique<TfrmConnection>(nullptr, host_->Instrument.get(), &connected);
  const int result = host_->ConnectionWindow->ShowModal();
  SetEvent(release);
  CloseHandle(release);
  host_->EndConnect(result);
  lblConnected->SetCaption(result == mrOk ? host_->Instrument->ConnectedText : UnicodeString(u"Not connected"));
}

// Builds the file from kModule each time, so repeated clicks do not pile up power lines.
void TfrmLinkHost::SetExternalLight(bool on)
{
  WriteFile(win::ProgramFolder() / "lib" / "fdll_sim.ini",
            std::string(kModule) + (on ? "power=-12.5\r\n" : "power=-50\r\n"));
}
