// sor2pdf [--brief|--full] [--captions LIB] [--font TTF] -o OUT.sor.pdf IN.sor...
// Writes the report of the traces with each trace embedded under its file
// name.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "PdfReportWriter.h"
#include "sor/SorBytes.h"
#include "sor/SorTraceValidity.h"
#include "sor/TSorData.h"
#include "toolcli/ToolCommandLine.h"

namespace {

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string BaseName(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const toolcli::ToolInfo kTool{"sor2pdf",
                              "[--brief|--full] [--captions LIB] [--font TTF] -o OUT.sor.pdf IN.sor...",
                              "Writes the PDF report of the traces, each trace embedded under its file name.",
                              {{"-o", "OUT.sor.pdf", "the report to write (required)"},
                               {"--brief", nullptr, "the brief report"},
                               {"--full", nullptr, "the full report (default)"},
                               {"--captions", "LIB", "the caption library of the report's texts"},
                               {"--font", "TTF", "the font file of the report"}},
                              "sor2pdf --brief -o link.sor.pdf link.sor",
                              1,
                              toolcli::kAnyCount,
                              "IN.sor"};

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const bool brief = args.LastOf({"--brief", "--full"}, "--full") == "--brief";
  const std::string output = args.Value("-o");
  const std::string captions = args.Value("--captions", DEFAULT_CAPTIONS);
  const std::string font = args.Value("--font", DEFAULT_FONT);
  const std::vector<std::string>& inputs = args.Operands();
  if (output.empty())
    return args.Wrong("no report given (-o OUT.sor.pdf)");
  std::vector<TReportTrace> traces;
  for (const std::string& input : inputs) {
    TReportTrace t;
    if (!ReadFile(input, t.bytes))
      return args.Fail("cannot read " + input + ": " + std::strerror(errno));
    if (t.bytes.empty())
      return args.Fail("cannot read " + input + ": the file is empty");
    const auto trace = ReadSorBytes(t.bytes.data(), t.bytes.size());
    if (!trace)
      return args.Fail(input + " is not a readable trace file");
    if (const std::string why = WhyTraceIsUnusable(*trace); !why.empty())
      return args.Fail(input + ": " + why);
    // The report embeds the bytes as they are; a checksum that does not fit
    // them is said, not hidden.
    if (trace->ReadChecksum.Differs())
      std::fprintf(stderr, "sor2pdf: %s: warning: %s\n", input.c_str(), trace->ReadChecksum.Warning().c_str());
    t.name = BaseName(input);
    traces.push_back(std::move(t));
  }
  // Host paths reach the library's Windows-style loader through drive Z:.
  const std::string captionsPath = captions.rfind("/", 0) == 0 ? "Z:" + captions : captions;
  const std::string failure = WritePdfReport(traces, brief, captionsPath, font, output);
  if (!failure.empty()) {
    std::fprintf(stderr, "sor2pdf: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}
