// Measures a simulated link through the measurement engine, as the
// instrument application does: the simulated hardware "OTD1:" with the
// link, DllInit, InitOTDR mode 109 with the local link library, MeasPrepare
// and MeasStep until the end (or MeasFull); then the analysed trace, its
// PDF report and its event table.
//   otdrmeasure [--link FILE.link] [--seed N] [--full] [--real-clock] [--out DIR]
#include <windows.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EventTablePrinter.h"
#include "MeasureChain.h"
#include "MeasureSettings.h"
#include "PdfReportWriter.h"
#include "otdr/LinkDescription.h"
#include "sor/SorBytes.h"
#include "sor/TSorData.h"
#include "standin/replacing_file.h"
#include "toolcli/ToolCommandLine.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string link;
  std::string out = "out";
  uint64_t seed = 1;
  bool full = false;
  bool realClock = false;
};

const toolcli::ToolInfo kTool{
    "otdrmeasure",
    "[--link FILE.link] [--seed N] [--full] [--real-clock] [--out DIR]",
    "Measures a simulated link through the measurement engine as the instrument application\n"
    "does, then writes the analysed trace and its PDF report and prints the event table.",
    {{"--link", "FILE.link", "the link on the simulated port (default: 8 km of fibre ending in a reflection)"},
     {"--seed", "N", "the simulated noise's seed (default 1)"},
     {"--full", nullptr, "measure with MeasFull instead of MeasPrepare and MeasStep"},
     {"--real-clock", nullptr, "take the time the instrument would instead of a virtual clock"},
     {"--out", "DIR", "the folder of the trace, the report and the instrument (default: out)"}},
    "otdrmeasure --link platform/devices/otdr/tests/data/short-1550-noisy.link --seed 3 --out out",
    0,
    0,
    "no operand"};

bool ReadText(const std::string& path, std::string& text)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool WriteText(const fs::path& path, const std::string& text)
{
  return win::WriteFileReplacing(path.string(), text.data(), text.size());
}

// The report of the trace file's bytes, embedded as the file is named.
bool WriteReport(const std::vector<uint8_t>& bytes, const std::string& sorPath, const std::string& pdfPath)
{
  std::vector<TReportTrace> traces(1);
  traces[0].bytes.assign(bytes.begin(), bytes.end());
  traces[0].name = fs::path(sorPath).filename().string();
  const std::string failure = WritePdfReport(traces, false, std::string("Z:") + REPORT_CAPTIONS, REPORT_FONT, pdfPath);
  if (!failure.empty())
    std::fprintf(stderr, "otdrmeasure: %s\n", failure.c_str());
  return failure.empty();
}

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  Options o;
  o.full = args.Has("--full");
  o.realClock = args.Has("--real-clock");
  o.link = args.Value("--link");
  o.out = args.Value("--out", o.out);
  const auto seed = args.Integer("--seed", 1, 0, INT64_MAX);
  if (!seed)
    return *args.Done();
  o.seed = static_cast<uint64_t>(*seed);

  // The link on the simulated port.
  OtdrPersonality personality = DefaultOtdrPersonality();
  if (!o.link.empty() && !ReadText(o.link, personality.linkText)) {
    std::fprintf(stderr, "otdrmeasure: cannot read %s: %s\n", o.link.c_str(), std::strerror(errno));
    return 1;
  }
  personality.seed = o.seed;
  LinkDescription link;
  std::string error;
  if (!ParseLinkDescription(personality.linkText, link, error)) {
    std::fprintf(stderr, "otdrmeasure: %s: %s\n", o.link.empty() ? "default link" : o.link.c_str(), error.c_str());
    return 1;
  }
  const MeasureSettings settings = SettingsForLink(link);

  std::error_code ec;
  fs::create_directories(o.out, ec);
  const fs::path out = fs::absolute(o.out);
  TMeasureChain chain;
  if (!chain.Open(out / "instrument", personality, settings, o.realClock, error)) {
    std::fprintf(stderr, "otdrmeasure: %s\n", error.c_str());
    return 1;
  }
  const std::string name = link.link.name.empty() ? "measured" : link.link.name;
  std::printf("== measuring %s: range %.0f km, pulse %d ns, %d x %d shots%s\n", name.c_str(), settings.rangeKm,
              settings.pulseNs, settings.averages, settings.scaleAvr, o.full ? " (MeasFull)" : "");

  TSorData* trace = nullptr;
  int status = 0;
  if (!chain.Measure(o.full, trace, error, [](int32_t step, const TSorData& t) {
        std::printf("   step %d: %d averages\n", step, t.FixedParameters->NAV);
      })) {
    std::fprintf(stderr, "otdrmeasure: %s\n", error.c_str());
    status = 1;
  }
  if (status == 0) {
    const std::string sorPath = (out / (name + ".sor")).string();
    // Written once: the file and the report's embedded copy are the same bytes.
    const std::vector<uint8_t> bytes = WriteSorBytes(*trace);
    // The report first: when it fails, neither file is replaced, so an old
    // report never stands beside a new trace.
    if (bytes.empty()) {
      std::fprintf(stderr, "otdrmeasure: cannot write %s\n", sorPath.c_str());
      status = 1;
    } else if (!WriteReport(bytes, sorPath, sorPath + ".pdf")) {
      std::fprintf(stderr, "otdrmeasure: the report of %s failed\n", sorPath.c_str());
      status = 1;
    } else if (!WriteText(sorPath, std::string(bytes.begin(), bytes.end()))) {
      std::fprintf(stderr, "otdrmeasure: cannot write %s\n", sorPath.c_str());
      status = 1;
    } else {
      std::printf("   analysed trace written to %s\n", sorPath.c_str());
      std::printf("   report written to %s.pdf\n", sorPath.c_str());
      PrintEventTable(*trace, stdout);
    }
  }
  return status;
}
