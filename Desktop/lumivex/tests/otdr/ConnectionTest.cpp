// The instrument link end to end: the connection thread binds link_serial,
// opens the pseudo-terminal, identifies the simulated instrument and
// initialises the simulated measurement module; each failing step ends
// with its state, text, sound and picture in the connection window.
#include <gtest/gtest.h>

#include <windows.h>
#include "win/mmsystem.h"
#include "win/user.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "InstrumentLinkHost.h"
#include "LinkWorld.h"
#include "Vcl_util/TModuleDll.h"
#include "link/TPort.h"
#include "otdr/device/OtdrFaults.h"

namespace {

// The temporary AnsiString lives until the returned std::string has copied its characters, so no
// pointer into it escapes.
std::string Narrow(const vcl::UnicodeString& text) { return vcl::AnsiString(text).c_str(); }

// The window over a finished connection: the sounds it made.
struct WindowOutcome {
  std::vector<unsigned> beeps;
  bool okPicture = false;
  bool errorPicture = false;
  bool framesHidden = false;
  std::string status;
  std::string button;
};

// Plays the window's timer by hand with a single call, without showing the window. The connection
// must already have an outcome, otherwise that call would only move the animation on.
WindowOutcome Observe(TOTDR& otdr)
{
  WindowOutcome o;
  bool connected = false;
  TfrmConnection form(nullptr, &otdr, &connected);
  // Replaced before the state is checked, because the check itself makes the sound.
  form.Beep = [&o](unsigned type) { o.beeps.push_back(type); };
  form.CheckConnectionState(nullptr);
  o.okPicture = form.imgOK->Visible();
  o.errorPicture = form.imgError->Visible();
  o.framesHidden = !form.Image1->Visible() && !form.Image2->Visible() && !form.Image3->Visible();
  o.status = Narrow(form.lblStatus->Caption());
  o.button = Narrow(form.btnCancel->Caption());
  // The window reports through the pointer it was given, and it must agree with the instrument: 1
  // is success, 2 failure, 0 still running.
  EXPECT_EQ(connected, otdr.GetConnectionStatus() == 1);
  // An interval of 0 stops the timer, so an outcome is announced once and not at each tick.
  EXPECT_EQ(form.Timer1->Interval(), 0u);
  return o;
}

class SerialConnection : public SerialLinkWorld {};

TEST_F(SerialConnection, IdentifiesInitialisesAndWritesTheModelUnitAndParameterFiles)
{
  StartInstrument();
  InstrumentLinkHost host(program.Folder());
  TOTDR& otdr = host.BeginConnect();
  ASSERT_EQ(WaitForOutcome(otdr), 1) << Narrow(otdr.StateText);
  // The number after # is the unit's OMSN and the text in brackets its ID, both from the simulated
  // module's description.
  EXPECT_EQ(Narrow(otdr.StateText), "VEQ-100 #A1234 (SM/13/15) has been initialized successfully!");
  EXPECT_EQ(Narrow(otdr.ConnectedText), "VEQ-100 #A1234 (SM/13/15)");
  EXPECT_EQ(otdr.Initialised, 1);
  // Model.ini starts out with MODEL=500, so 720 can only come from the connection.
  EXPECT_EQ(otdr.Record->ModelNumber, 720);
  EXPECT_EQ(otdr.Model, 720);
  // The record carries the model section's paths for the module.
  EXPECT_EQ(std::string(otdr.Record->MeasFile), std::string(program.Folder().c_str()) + "etc\\meas.ini");
  // FMEAS is resolved under etc and FDSP under lib. The folder already ends with a separator,
  // which is why the parts are simply joined.
  EXPECT_EQ(std::string(otdr.Record->DspFile), std::string(program.Folder().c_str()) + "lib\\dsp.bin");
  EXPECT_STREQ(otdr.Record->Type, "R7");
  EXPECT_NE(program.Read("etc/Model.ini").find("MODEL=720"), std::string::npos);
  // The fixture writes no unit.ini, so whatever is found here was written while connecting.
  const std::string unit = program.Read("etc/unit.ini");
  EXPECT_NE(unit.find("OMSN=A1234"), std::string::npos);
  EXPECT_EQ(std::string(otdr.Unit->ID.c_str()), "SM/13/15");

  const WindowOutcome w = Observe(otdr);
  EXPECT_EQ(w.beeps, std::vector<unsigned>{MB_OK});
  EXPECT_TRUE(w.okPicture);
  EXPECT_FALSE(w.errorPicture);
  EXPECT_TRUE(w.framesHidden);
  EXPECT_EQ(w.status, Narrow(otdr.StateText));
  EXPECT_EQ(w.button, "&OK");

  // mrOk keeps the instrument, writes the parameter file and starts the polling, which the
  // remaining checks rely on.
  host.EndConnect(vcl::mrOk);
  const std::string meas = program.Read("etc/meas.ini");
  // Searching backwards from position 0 can match only at the start, so this tests how the file
  // begins.
  EXPECT_EQ(meas.rfind("[MEAS]\r\nModel=720\r\nUnit=SM/13/15\r\n", 0), 0u) << meas;
  EXPECT_NE(meas.find("NumLaser=0\r\nWL=1310\r\n"), std::string::npos) << meas;
  // The module answers service 15: the polling runs.
  ASSERT_NE(host.Power, nullptr);
  EXPECT_FALSE(host.Power->Finished());
}

// One failing step: arrange changes the working setup just enough to break it. The state tells how
// far the connection gets and selects the cases in which Model.ini must stay untouched; the text
// is what the user reads.
struct StepCase {
  const char* name;
  std::function<void(LinkProgram&, OtdrPersonality&, OtdrFaults&)> arrange;
  int state;
  const char* text;
};

TEST_F(SerialConnection, EachFailingStepEndsWithItsStateTextSoundAndPicture)
{
  // The name alone is longer than the 260 characters of a Windows path, whatever folder is put in
  // front of it.
  const std::string longName(262, 'm');
  const StepCase cases[] = {
      {"port type without a library", [](auto& t, auto&, auto&) { t.SetPort("USB", "COM3", 115200); }, 2,
       "Can't load file.\nSome features are disabled."},
      {"library outside lib",
       [](auto& t, auto&, auto&) { t.SetPort("COM", "COM3", 115200, "..\\lib\\link_serial.dll"); }, 2,
       "Can't load file.\nSome features are disabled."},
      {"library by full path",
       [](auto& t, auto&, auto&) {
         // This names the very library that works by its plain name, so the refusal is about the
         // form of the name, not about a file that can't be found.
         t.SetPort("COM", "COM3", 115200, std::string(t.Folder().c_str()) + "lib\\link_serial.dll");
       },
       2, "Can't load file.\nSome features are disabled."},
      {"no device behind the port", [](auto& t, auto&, auto&) { t.SetPort("COM", "COM7", 115200); }, 3,
       "Can't initialize this communication port.\nMay be in use by other application."},
      {"wrong check word",
       [](auto&, auto& p, auto& f) {
         p.codeByte = 108;
         f.badChecks = 1;
       },
       1, "Can't initialize hardware."},
      {"model section without a module",
       [](auto& t, auto&, auto&) { t.Write("etc/Model.ini", "[ACTUAL]\r\nMODEL=500\r\n[720]\r\nFMEAS=meas.ini\r\n"); },
       6, "Can't initialize hardware."},
      {"module outside lib",
       [](auto& t, auto&, auto&) {
         // The module is there and would be found by this path; only the way it is named is
         // refused.
         t.Write("etc/Model.ini", "[ACTUAL]\r\nMODEL=500\r\n[720]\r\nFDLL=..\\lib\\fdll_sim.dll\r\n");
       },
       6, "Can't initialize hardware."},
      {"module initialisation fails", [](auto& t, auto&, auto&) { t.SetModuleSwitches("init_error=5\r\n"); }, 6,
       "Can't initialize hardware.\nError code: 5."},
      {"parameter file path too long",
       [&longName](auto& t, auto&, auto&) {
         t.Write("etc/Model.ini", "[ACTUAL]\r\nMODEL=500\r\n[720]\r\nFDLL=fdll_sim.dll\r\nFMEAS=" + longName + "\r\n");
       },
       6, "Can't initialize hardware.\nError code: 206."},
      {"module refuses service 2", [](auto& t, auto&, auto&) { t.SetModuleSwitches("refuse=2\r\n"); }, 7, "Error!"},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one program folder, so port, Model.ini and module switches go back to
    // working values first. Otherwise one case's damage would fail the next at the wrong step.
    program.SetPort("COM", "COM3", 115200);
    program.Write("etc/Model.ini", "[ACTUAL]\r\nMODEL=500\r\n" + ModelSection(720));
    program.SetModuleSwitches("");
    OtdrPersonality personality = DefaultOtdrPersonality();
    OtdrFaults faults;
    c.arrange(program, personality, faults);
    // Read after arrange, which may itself have rewritten the file.
    const std::string modelBefore = program.Read("etc/Model.ini");
    // The old instrument has to let go of the line first: StartInstrument constructs the new one
    // before its assignment would destroy the old.
    instrument.reset();
    StartInstrument(personality);
    // The device exists only after StartInstrument, and the faults must be in place before
    // BeginConnect starts talking to it.
    instrument->Device()->SetFaults(faults);

    InstrumentLinkHost host(program.Folder());
    TOTDR& otdr = host.BeginConnect();
    ASSERT_EQ(WaitForOutcome(otdr), 2);
    EXPECT_EQ(Narrow(otdr.StateText), c.text);
    const WindowOutcome w = Observe(otdr);
    EXPECT_EQ(w.beeps, std::vector<unsigned>{MB_ICONWARNING});
    EXPECT_TRUE(w.errorPicture);
    EXPECT_FALSE(w.okPicture);
    EXPECT_TRUE(w.framesHidden);
    EXPECT_EQ(w.status, c.text);
    EXPECT_EQ(w.button, "&OK");
    // Nothing identified, nothing written.
    if (c.state == 1 || c.state == 2 || c.state == 3) {
      // States 6 and 7 are left out because the instrument has been identified by then.
      EXPECT_EQ(program.Read("etc/Model.ini"), modelBefore);
    }
    // Cancelling stops the thread and releases the port, so the next case can open COM3 again.
    host.EndConnect(vcl::mrCancel);
    EXPECT_EQ(host.Instrument->Initialised, 0);
  }
  // One log serves the whole loop, so the refusals of several cases are looked up together at the
  // end.
  const std::string log = program.Read("share/reflect.log");
  EXPECT_NE(log.find("link library refused, not a plain file name:"), std::string::npos);
  EXPECT_NE(log.find("measurement module refused, not a plain file name:"), std::string::npos);
  EXPECT_NE(log.find("path too long"), std::string::npos);
}

// The instrument answers as 720, but the loaded module reports 730. The module has the last word:
// record, model, Model.ini and paths all move to section 730.
TEST_F(SerialConnection, ModuleWithAnotherModelNumberMovesRecordModelAndPaths)
{
  // MN stands ahead of the first section, whereas SetModuleSwitches would append it to the end of
  // [module].
  program.Write("lib/fdll_sim.ini", std::string("MN=730\r\n") + kModuleDescription);
  program.Write("etc/Model.ini", "[ACTUAL]\r\nMODEL=500\r\n" + ModelSection(720) +
                                     "[730]\r\nFDLL=fdll_sim.dll\r\nFMEAS=meas730.ini\r\nFTYP=R7XYZ\r\n");
  StartInstrument();
  InstrumentLinkHost host(program.Folder());
  TOTDR& otdr = host.BeginConnect();
  ASSERT_EQ(WaitForOutcome(otdr), 1) << Narrow(otdr.StateText);
  EXPECT_EQ(otdr.Record->ModelNumber, 730);
  EXPECT_EQ(otdr.Model, 730);
  EXPECT_NE(program.Read("etc/Model.ini").find("MODEL=730"), std::string::npos);
  EXPECT_EQ(std::string(otdr.Record->MeasFile), std::string(program.Folder().c_str()) + "etc\\meas730.ini");
  EXPECT_STREQ(otdr.Record->Type, "R7X");  // cut to its field
}

TEST_F(SerialConnection, ModuleWithoutUnitDescriptionKeepsTheUnitFile)
{
  program.SetModuleSwitches("no_unit=1\r\n");
  // With no description from the module, the unit on file is used, so the connected text shows B77
  // and MM/85 instead of A1234 and SM/13/15.
  program.Write("etc/unit.ini", "[Unit]\r\nID=MM/85\r\nOMSN=B77\r\nTL=1\r\n[MM/85]\r\nNW=850\r\n");
  StartInstrument();
  InstrumentLinkHost host(program.Folder());
  TOTDR& otdr = host.BeginConnect();
  ASSERT_EQ(WaitForOutcome(otdr), 1) << Narrow(otdr.StateText);
  EXPECT_EQ(otdr.ModuleUnit, nullptr);
  EXPECT_EQ(std::string(otdr.Unit->OMSN.c_str()), "B77");
  EXPECT_EQ(Narrow(otdr.ConnectedText), "VEQ-100 #B77 (MM/85)");
}

TEST_F(SerialConnection, CancelWhileConnectIsOpeningWaitsForTheThreadBeforeThePortCloses)
{
  // Selects the library that blocks while opening; no instrument is needed, since the connection
  // never gets as far as talking to one.
  program.SetPort("SLOW", "COM3", 115200);
  InstrumentLinkHost host(program.Folder());
  TOTDR& otdr = host.BeginConnect();
  bool connected = false;
  TfrmConnection form(nullptr, &otdr, &connected);
  std::vector<unsigned> beeps;
  form.Beep = [&beeps](unsigned type) { beeps.push_back(type); };
  // Gives the connection thread time to enter the library before the window is closed.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // With the status still 0, each call moves the animation one picture on: 2, 3, then back to 1.
  form.CheckConnectionState(nullptr);
  EXPECT_TRUE(form.Image2->Visible());
  form.CheckConnectionState(nullptr);
  EXPECT_TRUE(form.Image3->Visible());
  form.CheckConnectionState(nullptr);
  EXPECT_TRUE(form.Image1->Visible());
  vcl::TCloseAction action = vcl::caHide;
  // Called directly in place of the user closing the window; without an outcome it yields
  // mrCancel.
  form.FormClose(nullptr, action);
  EXPECT_EQ(form.ModalResult(), vcl::mrCancel);

  // The link library holds the thread until it is let go.
  std::thread release([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // If an event of this name exists, CreateEventW opens it, so the signal reaches the thread
    // waiting inside the library.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"link_slow_release");
    SetEvent(event);
    CloseHandle(event);
  });
  const auto start = std::chrono::steady_clock::now();
  // Must block until the thread has ended, because the port it is opening is released right
  // afterwards.
  host.EndConnect(form.ModalResult());
  const auto waited = std::chrono::steady_clock::now() - start;
  // Joined before the checks, since destroying a thread that is still joinable ends the process.
  release.join();
  // The release comes after 300 ms; the bound of 200 allows for the clock starting slightly later
  // than that thread.
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_EQ(otdr.ConnectionThread, nullptr);
  // A cancelled thread leaves the status alone.
  EXPECT_EQ(otdr.GetConnectionStatus(), 0);
  ASSERT_NE(otdr.Port, nullptr);  // handed over by the library even though it did not open
  EXPECT_EQ(otdr.Port->Status, 1);
  EXPECT_TRUE(beeps.empty());
}

// The name must stay within its folder, so separators and parent steps are refused. C:x.dll has no
// separator but still names another drive's folder, and a null name counts as not plain.
TEST(LinkLibraryName, OnlyAPlainFileNameIsLoaded)
{
  struct {
    const char* name;
    bool plain;
  } cases[] = {{"link_serial.dll", true}, {"", false},           {"..", false},
               {"../x.dll", false},       {"sub\\x.dll", false}, {"C:x.dll", false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsPlainLibraryName(c.name), c.plain) << c.name;
  EXPECT_FALSE(IsPlainLibraryName(nullptr));
}

}  // namespace
