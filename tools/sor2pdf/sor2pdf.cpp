// sor2pdf [--brief|--full] [--captions LIB] [--font TTF] -o OUT.sor.pdf IN.sor...
// Writes the report of the traces with each trace embedded under its file
// name.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "PdfReportWriter.h"
#include "ReportTraceFile.h"
#include "toolcli/ToolCommandLine.h"

namespace {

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
    std::string why;
    auto file = ReadReportTraceFile(input, why);
    if (!file)
      return args.Fail(why);
    // The report embeds the bytes as they are; a checksum that does not fit
    // them is said, not hidden.
    if (!file->checksumWarning.empty())
      std::fprintf(stderr, "sor2pdf: %s: warning: %s\n", input.c_str(), file->checksumWarning.c_str());
    TReportTrace t;
    t.name = std::move(file->name);
    t.bytes = std::move(file->bytes);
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
