/*
 * Keeps a series of automatic measurements going: it applies the templates, saves results under
 * numbered names and asks the main window for the next measurement. A starting measurement can set
 * active and notes its window; SaveResults writes the noted windows and forgets them;
 * OnMeasurementDone then asks for the next run at once or after a pause. Requests are posted as
 * window messages, and Stop ends the series by clearing active and the timer.
 */
#include "TThermoMeasAutomation.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Sd_child/TfrmChild.h"
#include "Sd_otdr/TSetupMeasParameters.h"
#include "Vcl_util/LumivexGlobals.h"
#include "sor/TSorData.h"
#include "vcl/AnsiString.h"
#include "vcl/DateTime.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "win/fileapi.h"
#include "win/user.h"

namespace {

// The number text of a name: the characters between the stem's separator
// and the name's last "_" read as a decimal integer of any length; false
// when it is no integer (the name then counts for nothing).
bool ReadNumber(const std::string& name, size_t stemLength, int& number)
{
  // With the stem "S", "S_07_A.sor" gives 7: the last "_" is at 4 and the text between is "07". In
  // "S_07.sor" the last "_" is the separator itself, so the name counts as 0.
  const size_t u = name.find_last_of('_');
  if (u == stemLength) {
    number = 0;
    return true;
  }
  if (u == std::string::npos || u < stemLength + 1)
    return false;
  const std::string text = name.substr(stemLength + 1, u - stemLength - 1);
  // strtol would also take leading blanks and a sign, so anything but digits is refused first.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // strtol sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  // Where long has 32 bits, ERANGE reports the overflow; where it is wider, the comparison does.
  if (errno == ERANGE || v > INT32_MAX)
    return false;
  number = static_cast<int>(v);
  return true;
}

}  // namespace

TThermoMeasAutomation::TThermoMeasAutomation(TOTDR* otdr, TRefPreferences* prefs)
    : preferences(prefs), timer(std::make_unique<vcl::TTimer>(nullptr)), instrument(otdr)
{
  timer->SetEnabled(false);
  // A negative interval cast to UINT would become a huge pause, so it is raised to 0.
  timer->SetInterval(static_cast<UINT>(std::max(preferences->AutoMeasInterval, 0)));
  timer->OnTimer = [this](vcl::TObject* s) { OnTimer(s); };
}

TThermoMeasAutomation::~TThermoMeasAutomation() = default;

void TThermoMeasAutomation::SetTemplate1(const TRef* ref)
{
  template1 = std::make_unique<TRef>();
  template1->Assign(ref);
}

void TThermoMeasAutomation::SetTemplate2(const TRef* ref)
{
  template2 = std::make_unique<TRef>();
  template2->Assign(ref);
}

// The first template belongs to 1550 nm, the second to 1625 nm. A template that is absent or
// refused is logged, and the loop still goes on to the other.
void TThermoMeasAutomation::ApplyTemplates()
{
  if (instrument == nullptr)
    return;
  TSetupMeasParameters set(instrument);
  set.Prepare();
  set.FillLists();
  auto log = [](const std::string& text) { LogMessage('M', "thermo automation: ", text.c_str()); };
  // 1625 nm first: the parameter file ends with the 1550 nm template's.
  const struct {
    const TRef* ref;
    int wavelength;
  } templates[] = {{template2.get(), 1625}, {template1.get(), 1550}};
  for (const auto& t : templates) {
    if (t.ref == nullptr) {
      log("no " + std::to_string(t.wavelength) + " nm template");
      continue;
    }
    // Parameters the instrument does not offer are not written as the
    // other template's.
    const int code = set.SetFromTrace(*t.ref->Data);
    if (code != 0) {
      log("template " + std::to_string(t.wavelength) + " nm not applied, code " + std::to_string(code));
      continue;
    }
    set.Apply(0);
  }
}

// Without this, SaveResults would call into a window that no longer exists.
void TThermoMeasAutomation::WindowClosing(TfrmChild* window)
{
  if (traceWindow == window)
    traceWindow = nullptr;
  if (temperatureWindow == window)
    temperatureWindow = nullptr;
}

// The day is part of the stem, so the numbering starts again from 1 on a new day.
vcl::UnicodeString TThermoMeasAutomation::MakeFileStem() const
{
  // The names go through the ANSI file calls: the stem is what they see.
  const vcl::UnicodeString date = vcl::FormatDateTime(u"yyyy_dd_mmm", vcl::Now());
  return vcl::AnsiString(preferences->FileNameTemplate + u"_" + date).ToUnicode();
}

vcl::UnicodeString TThermoMeasAutomation::MakeFilePath() const
{
  char number[16];
  // At least two digits: after 0 comes "01", after 99 comes "100". The path stops at the number,
  // without an extension.
  std::snprintf(number, sizeof number, "%.2d", lastNumber + 1);
  return preferences->AutoSaveDir + u"\\" + MakeFileStem() + u"_" + vcl::UnicodeString(number);
}

// Returns the highest number, not the count: files 01 and 05 give 5, so gaps are not filled and
// the next name is above all found. No match gives 0.
int TThermoMeasAutomation::FindLastNumber() const
{
  int result = 0;
  const std::string pattern = vcl::AnsiString(preferences->AutoSaveDir + u"\\*.sor").c_str();
  const std::string stem = vcl::AnsiString(MakeFileStem()).c_str();
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE)
    return 0;
  do {
    const std::string name = fd.cFileName;
    if (name == "." || name == "..")
      continue;
    // The stem must open the name: a name holding it only further inside
    // is another series.
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0)
      continue;
    int number = 0;
    if (ReadNumber(name, stem.size(), number))
      result = std::max(result, number);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return result;
}

void TThermoMeasAutomation::SaveResults()
{
  if (active != 0) {
    // Read from the folder for each save, so files added or removed in between are taken into
    // account. Both windows then share one path and number.
    lastNumber = FindLastNumber();
    const vcl::UnicodeString path = MakeFilePath();
    if (traceWindow != nullptr)
      traceWindow->SaveAutomationTrace(path);
    if (temperatureWindow != nullptr)
      temperatureWindow->SaveAutomationTrace(path);
  }
  // Forgotten even when nothing was saved, so the next measurement does not write to windows of
  // this one.
  traceWindow = nullptr;
  temperatureWindow = nullptr;
}

void TThermoMeasAutomation::AveragedMeasurementStarting(TfrmChild* window)
{
  // Any one of the three options starts the automation; once set, active stays through later
  // measurements until Stop.
  if (active == 0 && (preferences->AutoMeas != 0 || preferences->AutoPlot != 0 || preferences->AutoSave != 0))
    active = 1;
  if (active != 0)
    traceWindow = window;
}

void TThermoMeasAutomation::InstrumentConnected()
{
  if (IsTemplateAutoLoad())
    PostToMainWindow(WM_THERMO_AUTOMATION_STEP);
}

void TThermoMeasAutomation::OnMeasurementDone()
{
  switch (preferences->AutoMeas) {
  case 2:
    // No pause is no timer: a timer of interval 0 never fires, and the
    // series would stall without a word.
    if (preferences->AutoMeasInterval > 0) {
      // The timer runs with the interval it was last given, so a changed preference takes effect
      // only through UpdateInterval.
      timer->SetEnabled(true);
      break;
    }
    [[fallthrough]];
  case 1:
    OnTimer(nullptr);
    break;
  default:
    break;
  }
}

void TThermoMeasAutomation::OnTimer(vcl::TObject*)
{
  // Switched off first, so one pause leads to one request. The state is tested again because the
  // series may have been stopped or the mode changed during the pause.
  timer->SetEnabled(false);
  if (preferences->AutoMeas != 0 && active == 1)
    PostToMainWindow(WM_THERMO_NEXT_MEASUREMENT);
}

void TThermoMeasAutomation::PostToMainWindow(UINT message)
{
  // A PostRequest that is set takes the message instead of the main window; with neither, the
  // request is dropped.
  if (PostRequest)
    PostRequest(message);
  else if (vcl::Application->MainForm() != nullptr)
    PostMessageW(vcl::Application->MainForm()->Handle(), message, 0, 0);
}

// A request already posted is not withdrawn.
void TThermoMeasAutomation::Stop()
{
  active = 0;
  timer->SetEnabled(false);
}

void TThermoMeasAutomation::UpdateInterval()
{
  const UINT interval = static_cast<UINT>(std::max(preferences->AutoMeasInterval, 0));
  // An equal interval is not set again, which leaves a running pause undisturbed.
  if (interval != timer->Interval())
    timer->SetInterval(interval);
}
