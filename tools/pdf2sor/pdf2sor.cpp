// pdf2sor [-d DIR] REPORT.pdf
// Writes every file embedded in the report into DIR (default: the current
// folder) and lists their names. Names are reduced to their last part so a
// report cannot write outside DIR. Every file is decoded before any is
// written, and they are written all or none: a report with a file that
// cannot be extracted or written writes nothing.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "rengine/PdfFileExtractor.h"
#include "rengine/RengineException.h"
#include "toolcli/OutputFiles.h"
#include "toolcli/ToolCommandLine.h"

namespace {

const toolcli::ToolInfo kTool{"pdf2sor",
                              "[-d DIR] REPORT.pdf",
                              "Writes every file embedded in the report into DIR and lists their names; a report\n"
                              "with a file that cannot be extracted writes nothing.",
                              {{"-d", "DIR", "the folder to write into (default: the current folder)"}},
                              "pdf2sor -d traces link.sor.pdf",
                              1,
                              1,
                              "REPORT.pdf"};

struct Extracted {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::string SafeName(const std::string& name, size_t index)
{
  const size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") {
    base = "embedded-" + std::to_string(index) + ".sor";
  }
  return base;
}

// Decodes every embedded file; false (with a message for each failure) when
// one of them cannot be had.
bool ExtractAll(const rengine::PdfFileExtractor& extractor, std::vector<Extracted>& files)
{
  bool ok = true;
  std::set<std::string> used;
  const std::vector<std::string> names = extractor.GetEmbeddedFilesNames();
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name = SafeName(names[i], i);
    // Two files of one name both come out.
    for (int n = 2; used.count(name); ++n) {
      name = SafeName(names[i], i) + "." + std::to_string(n);
    }
    used.insert(name);
    try {
      std::vector<uint8_t> bytes = extractor.GetEmbeddedFileAt(i);
      if (bytes.empty()) {
        std::fprintf(stderr, "pdf2sor: cannot extract %s: it holds no data\n", name.c_str());
        ok = false;
        continue;
      }
      files.push_back(Extracted{name, std::move(bytes)});
    } catch (const rengine::RengineException& e) {
      std::fprintf(stderr, "pdf2sor: cannot extract %s: %s\n", name.c_str(), e.GetMessage().c_str());
      ok = false;
      // The budget is spent: the rest would fail the same way.
      if (e.GetMessage().find("in total") != std::string::npos)
        break;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const std::string dir = args.Value("-d", ".");
  const std::string& input = args.Operands()[0];
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pdf2sor: cannot read %s: %s\n", input.c_str(), std::strerror(errno));
    return 1;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) {
    std::fprintf(stderr, "pdf2sor: cannot read %s: the file is empty\n", input.c_str());
    return 1;
  }
  std::vector<Extracted> files;
  try {
    const rengine::PdfFileExtractor extractor(bytes.data(), bytes.size());
    if (!ExtractAll(extractor, files)) {
      std::fprintf(stderr, "pdf2sor: %s: nothing written\n", input.c_str());
      return 1;
    }
  } catch (const rengine::RengineException&) {
    std::fprintf(stderr, "pdf2sor: %s is not a readable PDF\n", input.c_str());
    return 1;
  }
  if (files.empty()) {
    std::fprintf(stderr, "pdf2sor: %s holds no embedded files\n", input.c_str());
    return 1;
  }
  std::vector<toolcli::OutputFile> outputs;
  for (const Extracted& file : files)
    outputs.push_back({dir + "/" + file.name, std::string(file.bytes.begin(), file.bytes.end())});
  std::string error;
  if (!toolcli::WriteAllOrNone(outputs, error))
    return args.Fail(error + "; nothing written");
  for (const Extracted& file : files)
    std::printf("%s\n", file.name.c_str());
  return 0;
}
