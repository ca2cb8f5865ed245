#include "TModules.h"

#include <cmath>

#include "FileAssociations.h"
#include "LumivexGlobals.h"
#include "TModuleDll.h"
#include "TModuleUtil.h"
#include "TOTDR.h"
#include "TRef.h"
#include "analysis/TAutoData.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"
#include "vcl/AnsiString.h"
#include "vcl/TScreen.h"
#include "vcl/TThread.h"
#include "win/shfolder.h"

namespace {

// Shows the hourglass while a module works. The screen's cursor belongs to
// the main thread: a worker that analyses leaves it alone.
class THourglass {
public:
  THourglass() : shown_(vcl::Screen != nullptr && GetCurrentThreadId() == vcl::MainThreadID)
  {
    if (shown_) {
      saved_ = vcl::Screen->Cursor();
      vcl::Screen->SetCursor(vcl::crHourGlass);
    }
  }
  ~THourglass()
  {
    if (shown_)
      vcl::Screen->SetCursor(saved_);
  }

private:
  bool shown_;
  vcl::TCursor saved_ = vcl::crDefault;
};

}  // namespace

TAutoMeasureChoice ChooseAutoMeasurement(double r, int probe, char unitLetter)
{
  TAutoMeasureChoice c{};
  if (probe == 0) {
    // Range and averaging by the distance found, then the pulse by half
    // of it.
    struct Row {
      double below;
      double range;
      int aver;
    };
    static const Row rows[] = {{2, 2, 4},   {5, 5, 4},   {10, 10, 4},   {20, 20, 4},
                               {40, 40, 4}, {80, 80, 8}, {120, 120, 8}, {160, 160, 16}};
    c.RangeKm = 240;
    c.AverTimeS = 32;
    for (const Row& row : rows) {
      if (r < row.below) {
        c.RangeKm = row.range;
        c.AverTimeS = row.aver;
        break;
      }
    }
    r *= 0.5;
    if (r < 5)
      c.PulseNs = 30;
    else if (r < 20)
      c.PulseNs = unitLetter == 'M' ? 100 : 40;
    else if (r <= 40)
      c.PulseNs = 300;
    else
      c.PulseNs = 10000;
    if (unitLetter == 'M' && r > 3.5 && r < 10)
      c.PulseNs = 100;
  } else {
    r *= 0.5;
    c.PulseNs = r < 60 ? 3000 : (r < 160 ? 10000 : 20000);
    c.RangeKm = 160;
    c.AverTimeS = 32;
  }
  if (unitLetter == 'M') {
    if (c.RangeKm > 80)
      c.RangeKm = 80;
    if (c.PulseNs > 1000)
      c.PulseNs = 1000;
  }
  return c;
}

TModules::TModules(const vcl::UnicodeString& programFolder)
    : programFolder_(vcl::AnsiString(programFolder).str()),
      loader_(std::make_unique<TModuleDll>(programFolder)),
      util_(std::make_unique<TModuleUtil>(programFolder))
{}

HRESULT TModules::CreateDesktopShortcut(std::string linkFile, std::string description, std::string arguments)
{
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string program = path;
  size_t slash = program.rfind('\\');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = program.rfind('.');
  std::string name = program.substr(start, dot == std::string::npos || dot < start ? std::string::npos : dot - start);
  if (linkFile.empty()) {
    // Without the folder the link would land in the root of the drive.
    char desktop[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE))
      return E_FAIL;
    linkFile = std::string(desktop) + "\\" + name + ".lnk";
  }
  if (description.empty())
    description = name;
  return CreateShellLink(program, linkFile, programFolder_, arguments, description);
}

TModules::~TModules()
{
  util_.reset();
  loader_.reset();
}

int TModules::DoAuto(int code, TAutoData* data, int arg)
{
  TModuleService service = loader_->AutoService();
  if (service == nullptr)
    return 0;
  THourglass hourglass;
  try {
    return service(code, &arg, data);
  } catch (...) {
    LogError('M', "error doing auto.", "");
    return 0;
  }
}

bool TModules::DoInfo(TRef* trace, void* application, bool edit)
{
  TModuleService service = loader_->InfoService();
  if (service == nullptr || trace == nullptr)
    return false;
  try {
    TRef copy;
    copy.Assign(trace);
    if (service(edit ? 2 : 1, &application, &copy) == 0)
      return false;
    trace->Data->AssignTraceInfo(copy.Data.get(), true);
    return true;
  } catch (...) {
    LogError('M', "error doing info.", "");
    return false;
  }
}

void TModules::RefreshPluginCaptions() { util_->RefreshMenuCaptions(); }

bool TModules::CheckFiberConnection(const TSorData* trace)
{
  const int pulse = static_cast<int>(trace->FixedParameters->GetPulseWidthAtTime(0));
  if (pulse != 300 || autoOtdr_ == nullptr)
    return true;
  double p1 = 0.0;
  const TUnitOTDR* unit = autoOtdr_->Unit.get();
  for (int32_t i = 0; unit != nullptr && i < unit->LaserTableSize(); ++i)
    if (unit->Laser(i)->NW == trace->GeneralParameters->NW)
      p1 = unit->Laser(i)->P1;
  const double expected = 5 * std::log10(0.3) - p1 - 0.5;
  const double gi = trace->FixedParameters->GI;
  const double uo = trace->GeneralParameters->UO;
  // Kilometres to times in 100 ps.
  const auto time = [&](double km) { return SorDistance::TimeOfKmLightFirst(km, SorDistance::GroupIndex(gi)) + uo; };
  const double l140 = trace->LevelAtTime(time(0.14), true);
  const double l150 = trace->LevelAtTime(time(0.15), true);
  if (l140 > l150 && std::fabs(l140 - l150) > 0.1 && std::fabs(expected - l150) > 0.85) {
    autoAverTime_ = -5;
    return false;
  }
  return true;
}
