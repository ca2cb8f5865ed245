// sor2pdf [--brief|--full] [--captions LIB] [--font TTF] -o OUT.sor.pdf IN.sor...
// Writes the report of the traces with each trace embedded under its file
// name.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reportgen/reportgen.h"

namespace {

constexpr unsigned PlotResolution = 786432;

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
  // Host paths reach the library's Windows-style loader through drive Z:.
  const std::string captionsPath = captions.rfind("/", 0) == 0 ? "Z:" + captions : captions;
  if (!LoadResourceDll(captionsPath.c_str())) {
    std::fprintf(stderr, "sor2pdf: cannot load the caption library %s\n", captions.c_str());
    return 1;
  }
  TraceReporterHandle reporter = MakeTraceReporter(font.c_str(), 2, PlotResolution, 0);
  TracesListHandle list = MakeTracesList();
  int status = 0;
  if (!reporter || !list) {
    std::fprintf(stderr, "sor2pdf: cannot make the report\n");
    status = 1;
  }
  for (size_t i = 0; status == 0 && i < inputs.size(); ++i) {
    std::vector<unsigned char> bytes;
    if (!ReadFile(inputs[i], bytes) || bytes.empty()) {
      std::fprintf(stderr, "sor2pdf: cannot read %s\n", inputs[i].c_str());
      status = 1;
    } else if (!AddTraceToTracesList(list, bytes.data(), static_cast<unsigned>(bytes.size()),
                                     BaseName(inputs[i]).c_str(), 1, MakeMfcTraceRenderer())) {
      std::fprintf(stderr, "sor2pdf: %s is not a readable trace file\n", inputs[i].c_str());
      status = 1;
    }
  }
  if (status == 0 && !(brief ? GenerateBriefReport(reporter, list) : GenerateFullReport(reporter, list))) {
    std::fprintf(stderr, "sor2pdf: the report failed\n");
    status = 1;
  }
  if (status == 0) {
    std::vector<unsigned char> pdf(GetBufferSizeRequiredToSerialization(reporter));
    const unsigned written =
        pdf.empty() ? 0 : SerializeTraceReport(reporter, pdf.data(), static_cast<unsigned>(pdf.size()));
    std::ofstream out(output, std::ios::binary);
    if (written == 0 || !out.write(reinterpret_cast<const char*>(pdf.data()), written)) {
      std::fprintf(stderr, "sor2pdf: cannot write %s\n", output.c_str());
      status = 1;
    }
  }
  FreeTracesList(list);
  FreeTraceReporter(reporter);
  UnloadResourceDll();
  return status;
}
