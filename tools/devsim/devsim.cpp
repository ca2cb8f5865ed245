// devsim: sets what the simulated instrument's devices see, for tests and
// for a person trying a program out. The machine is the one WIN_ROOT names
// (or --root DIR).
//
//   devsim [--root DIR] olt show
//   devsim [--root DIR] olt power NM=DBM...     light at the meter's input
//   devsim [--root DIR] olt dark                no light at all
//   devsim [--root DIR] olt noise COUNTS | seed N
//   devsim [--root DIR] olt missing on|off      the driver is (not) there
//   devsim [--root DIR] olt fail read|switch|enable|none
//   devsim [--root DIR] scope-button            presses the inspection scope's button
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScopeButton.h"
#include "olt/OltDriver.h"
#include "standin/path.h"

namespace {

constexpr const char* kUsage =
    "usage: devsim [--root DIR] olt show | power NM=DBM... | dark | noise COUNTS | seed N |\n"
    "              missing on|off | fail read|switch|enable|none\n"
    "       devsim [--root DIR] scope-button\n";

int Usage()
{
  std::fputs(kUsage, stderr);
  return 2;
}

void Show(const OltInput& input)
{
  for (const auto& [nm, dbm] : input.powerDbm)
    std::printf("power %d nm: %.3f dBm\n", nm, dbm);
  if (input.powerDbm.empty())
    std::printf("no light at the input\n");
  std::printf("noise %.3f counts, seed %llu\n", input.noise, static_cast<unsigned long long>(input.seed));
  std::printf("driver %s\n", input.missing ? "missing" : "present");
  if (!input.fail.empty())
    std::printf("failing calls: %s\n", input.fail.c_str());
}

bool ParseNumber(const std::string& text, double& value)
{
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == '\0';
}

int Olt(const std::vector<std::string>& args)
{
  if (args.empty())
    return Usage();
  OltInput input = OltStateFile::Read();
  const std::string& what = args[0];
  if (what == "show") {
    Show(input);
    return 0;
  }
  if (what == "power") {
    if (args.size() < 2)
      return Usage();
    for (size_t i = 1; i < args.size(); ++i) {
      const size_t equals = args[i].find('=');
      double nm = 0, dbm = 0;
      if (equals == std::string::npos || !ParseNumber(args[i].substr(0, equals), nm) ||
          !ParseNumber(args[i].substr(equals + 1), dbm) || nm <= 0) {
        std::fprintf(stderr, "devsim: bad power %s (NM=DBM)\n", args[i].c_str());
        return 2;
      }
      input.powerDbm[static_cast<int>(nm)] = dbm;
    }
  } else if (what == "dark" && args.size() == 1) {
    input.powerDbm.clear();
  } else if ((what == "noise" || what == "seed") && args.size() == 2) {
    double value = 0;
    if (!ParseNumber(args[1], value) || value < 0) {
      std::fprintf(stderr, "devsim: bad %s %s\n", what.c_str(), args[1].c_str());
      return 2;
    }
    if (what == "noise")
      input.noise = value;
    else
      input.seed = static_cast<uint64_t>(value);
  } else if (what == "missing" && args.size() == 2 && (args[1] == "on" || args[1] == "off")) {
    input.missing = args[1] == "on";
  } else if (what == "fail" && args.size() == 2 &&
             (args[1] == "read" || args[1] == "switch" || args[1] == "enable" || args[1] == "none")) {
    input.fail = args[1] == "none" ? "" : args[1];
  } else {
    return Usage();
  }
  if (!OltStateFile::Write(input)) {
    std::fprintf(stderr, "devsim: cannot write %s\n", OltStateFile::Path().string().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "--root") {
    win::SetMachineRoot(args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty())
    return Usage();
  const std::string device = args[0];
  args.erase(args.begin());
  if (device == "olt")
    return Olt(args);
  if (device == "scope-button" && args.empty()) {
    win::SetMachineKind(win::MachineKind::Instrument);
    return PressScopeButton();
  }
  return Usage();
}
