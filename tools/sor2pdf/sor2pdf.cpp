// sor2pdf [--brief|--full] [--captions LIB] [--font TTF] -o OUT.sor.pdf IN.sor...
// Writes the report of the traces with each trace embedded under its file
// name.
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

int Usage()
{
  std::fprintf(stderr, "usage: sor2pdf [--brief|--full] [--captions LIB] [--font TTF] -o OUT.sor.pdf IN.sor...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv)
{
  bool brief = false;
  std::string output;
  std::string captions = DEFAULT_CAPTIONS;
  std::string font = DEFAULT_FONT;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--brief") {
      brief = true;
    } else if (arg == "--full") {
      brief = false;
    } else if ((arg == "-o" || arg == "--captions" || arg == "--font") && i + 1 < argc) {
      (arg == "-o" ? output : arg == "--font" ? font : captions) = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      inputs.push_back(arg);
    }
  }
  if (output.empty() || inputs.empty()) {
    return Usage();
  }
  std::vector<TReportTrace> traces;
  for (const std::string& input : inputs) {
    TReportTrace t;
    if (!ReadFile(input, t.bytes) || t.bytes.empty()) {
      std::fprintf(stderr, "sor2pdf: cannot read %s\n", input.c_str());
      return 1;
    }
    const auto trace = ReadSorBytes(t.bytes.data(), t.bytes.size());
    if (!trace) {
      std::fprintf(stderr, "sor2pdf: %s is not a readable trace file\n", input.c_str());
      return 1;
    }
    if (const std::string why = WhyTraceIsUnusable(*trace); !why.empty()) {
      std::fprintf(stderr, "sor2pdf: %s: %s\n", input.c_str(), why.c_str());
      return 1;
    }
    // A checksum that does not fit the bytes read is said, not hidden.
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
