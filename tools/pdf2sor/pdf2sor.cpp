// pdf2sor [-d DIR] REPORT.pdf
// Writes every file embedded in the report into DIR (default: the current
// folder) and lists their names. Names are reduced to their last part so a
// report cannot write outside DIR.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "reportgen/reportgen.h"

namespace {

std::string SafeName(const std::string& name, size_t index)
{
  const size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") {
    base = "embedded-" + std::to_string(index) + ".sor";
  }
  return base;
}

}  // namespace

int main(int argc, char** argv)
{
  std::string dir = ".";
  std::string input;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-d" && i + 1 < argc) {
      dir = argv[++i];
    } else if (input.empty() && !arg.empty() && arg[0] != '-') {
      input = arg;
    } else {
      std::fprintf(stderr, "usage: pdf2sor [-d DIR] REPORT.pdf\n");
      return 2;
    }
  }
  if (input.empty()) {
    std::fprintf(stderr, "usage: pdf2sor [-d DIR] REPORT.pdf\n");
    return 2;
  }
  std::ifstream in(input, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  PdfDocumentHandle document =
      bytes.empty() ? nullptr : ParsePdfFile(bytes.data(), static_cast<unsigned>(bytes.size()));
  if (!document) {
    std::fprintf(stderr, "pdf2sor: %s is not a readable PDF\n", input.c_str());
    return 1;
  }
  int status = 0;
  std::set<std::string> used;
  const unsigned count = GetEmbeddedFilesNum(document);
  for (unsigned i = 0; i < count; ++i) {
    std::string name = SafeName(GetEmbeddedFileName(document, i), i);
    // Two files of one name both come out.
    for (int n = 2; used.count(name); ++n) {
      name = SafeName(GetEmbeddedFileName(document, i), i) + "." + std::to_string(n);
    }
    used.insert(name);
    std::vector<unsigned char> content(GetEmbeddedFileSize(document, i));
    const unsigned got = ExtractEmbeddedFile(document, i, content.data(), static_cast<unsigned>(content.size()));
    std::ofstream out(dir + "/" + name, std::ios::binary);
    if (got == 0 || !out.write(reinterpret_cast<const char*>(content.data()), got)) {
      std::fprintf(stderr, "pdf2sor: cannot write %s\n", name.c_str());
      status = 1;
      continue;
    }
    std::printf("%s\n", name.c_str());
  }
  FreePdfDocument(document);
  return status;
}
