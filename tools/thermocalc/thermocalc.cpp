// Turns an anti-Stokes measurement into a temperature trace.
//   thermocalc [--ini THERMO.ini] TRACE.sor [REFERENCE.sor]
// Single mode: TRACE embeds the anti-Stokes trace ("SOR"), REFERENCE is the
// 1550 nm Rayleigh trace (required). Multimode (FT 651): REFERENCE is the
// optional template. Writes NAME_thermo.sor beside TRACE (the part of its
// name from the last "_" replaced) and prints the maximum and its place.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "standin/path.h"
#include "thermo/ThermoGeometry.h"
#include "thermo/ThermoSensorTrace.h"
#include "thermo/ThermoTrace.h"
#include "toolcli/ToolCommandLine.h"
#include "utility/TString.h"
#include "win/codepage.h"

namespace {

// main reads the first operand unchecked and takes a reference only when there are exactly two, so
// the operand counts 1 and 2 here must stay in step with it.
const toolcli::ToolInfo kTool{
    "thermocalc",
    "[--ini THERMO.ini] TRACE.sor [REFERENCE.sor]",
    "Turns an anti-Stokes measurement into a temperature trace NAME_thermo.sor beside TRACE\n"
    "and prints the maximum and its place.",
    {{"--ini", "THERMO.ini", "the temperature settings (default: etc_gui/Thermo.ini of the program folder)"}},
    "thermocalc --ini Thermo.ini link_as.sor link_1550.sor",
    1,
    2,
    "TRACE.sor",
    "Single mode: TRACE embeds the anti-Stokes trace, REFERENCE is the 1550 nm Rayleigh trace\n"
    "(required). Multimode: REFERENCE is the optional template."};

// Makes the path absolute before the conversion, so a relative --ini is taken from the current
// directory. The result is in code page 1251, which can't represent every character a host path
// may hold.
std::string NarrowWindowsPath(const std::filesystem::path& host)
{
  const std::u16string w = win::ToWindowsPath(std::filesystem::absolute(host));
  return win::WideToMultiByte(1251, w);
}

// A failed open, an exception and a bad final status all come back as false. The trace may then be
// partly filled, so the caller must drop it.
bool ReadTrace(const std::string& path, TSorData& trace)
{
  TSorFile stream("rb", path.c_str());
  if (stream.GetStatus() != SorStatusOk)
    return false;
  try {
    trace.Read(stream);
  } catch (...) {
    return false;
  }
  // Reaching the end of the data while reading still counts as success.
  return stream.GetStatus() == SorStatusOk || stream.GetStatus() == SorStatusEndOfData;
}

// NAME_x.sor -> NAME_thermo.sor (the part from the last "_" removed).
std::filesystem::path OutputPath(const std::filesystem::path& trace)
{
  std::string stem = trace.stem().string();
  const size_t cut = stem.find_last_of('_');
  // link_as.sor has its cut at 4 and gives link_thermo.sor; link.sor has none and also gives
  // link_thermo.sor. A cut at 0 is ignored, as it would leave an empty stem: _as.sor gives
  // _as_thermo.sor.
  if (cut != std::string::npos && cut > 0)
    stem.erase(cut);
  return trace.parent_path() / (stem + "_thermo" + trace.extension().string());
}

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const std::string iniPath = args.Value("--ini");
  const size_t rest = args.Operands().size();
  const std::filesystem::path tracePath = args.Operands()[0];
  const std::string ini =
      iniPath.empty() ? NarrowWindowsPath(win::ProgramFolder() / "etc_gui" / "Thermo.ini") : NarrowWindowsPath(iniPath);
  const ThermoSettings settings = ThermoSettings::Load(ini.c_str());

  auto trace = std::make_unique<TSorData>();
  if (!ReadTrace(tracePath.string(), *trace)) {
    std::fprintf(stderr, "thermocalc: cannot read %s\n", tracePath.string().c_str());
    return 1;
  }
  std::unique_ptr<TSorData> reference;
  if (rest == 2) {
    reference = std::make_unique<TSorData>();
    if (!ReadTrace(args.Operands()[1], *reference)) {
      std::fprintf(stderr, "thermocalc: cannot read %s\n", args.Operands()[1].c_str());
      return 1;
    }
  }
  int done = 0;
  // The mode comes from the trace itself, so a missing reference can be judged only after reading
  // it: multimode passes null on, single mode stops with a usage error.
  if (IsMultimodeTrace(*trace)) {
    done = GetMultimodeThermoTrace(trace.get(), reference.get(), settings);
  } else if (reference == nullptr) {
    return args.Wrong("a single-mode trace needs its 1550 nm reference");
  } else {
    done = GetThermoSensorTrace(trace.get(), reference.get(), settings);
  }
  // Leaving before the write means that a trace without a conversion produces no output file.
  if (done == 0) {
    std::fprintf(stderr, "thermocalc: %s holds no anti-Stokes measurement to convert\n", tracePath.string().c_str());
    return 1;
  }
  const std::filesystem::path out = OutputPath(tracePath);
  // The conversion changed trace in place, so the object that was read is also the one written and
  // searched for the maximum.
  if (trace->WriteToFile(out.string().c_str(), "wb") != SorStatusOk) {
    std::fprintf(stderr, "thermocalc: cannot write %s\n", out.string().c_str());
    return 1;
  }
  ThermoGeometry g;
  g.Read(*trace);
  int32_t at = 0;
  const TSorBlockDataPoints& dp = *trace->DataPoints;
  // The search starts from point 0, and the strict comparison keeps the first of equal maxima: 20,
  // 60, 60 gives point 1.
  for (int32_t k = 1; k < dp.GetPointsCount(); ++k)
    if (TemperatureAt(*trace, k) > TemperatureAt(*trace, at))
      at = k;
  // The tests find the temperature by the text "maximum " and parse the number right after it, so
  // this wording has to stay in step with them.
  std::printf("%s\nmaximum %.2f C at %.4f km (point %d)\n", out.string().c_str(), TemperatureAt(*trace, at),
              g.X(*trace, trace->FixedParameters->PointToTime(at)), at);
  return 0;
}
