// pdf2sor [-d DIR] REPORT.pdf
// Writes every file embedded in the report into DIR (default: the current
// folder) and lists their names. Names are reduced to their last part so a
// report cannot write outside DIR. Every file is decoded and written aside
// before any replaces its target: a report with a file that cannot be
// extracted or written writes nothing.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rengine/PdfFileExtractor.h"
#include "rengine/RengineException.h"
#include "sor/SorBytes.h"
#include "sor/TSorData.h"
#include "standin/replacing_file.h"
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

// A report holds a few dozen traces; thousands of entries are built to make
// the reader work and to litter the folder.
constexpr size_t kMaxEmbeddedFiles = 512;

// The name as one line of the listing: a name with a control character, a
// quote or a backslash is quoted with C escapes, so that no name reads as two.
std::string ListedName(const std::string& name)
{
  bool plain = !name.empty();
  for (const unsigned char c : name)
    plain = plain && c >= 0x20 && c != 0x7f && c != '"' && c != '\\';
  if (plain)
    return name;
  std::string quoted = "\"";
  for (const unsigned char c : name) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      quoted += escaped;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

// Why the trace reader refuses the file, when it is a trace file (its first
// block the map) that it refuses with a stated reason, as for more points
// in a group than a trace file holds; empty otherwise. A trace written out
// that every other tool refuses would be a failure reported as success.
std::string TraceRefusal(const std::vector<uint8_t>& bytes)
{
  static constexpr char kMap[] = "Map";
  if (bytes.size() < sizeof kMap || std::memcmp(bytes.data(), kMap, sizeof kMap) != 0)
    return {};
  std::string why;
  if (ReadSorBytes(bytes.data(), bytes.size(), why) != nullptr)
    return {};
  return why;
}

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
  // The next number to try after each name, so that many files of one name
  // do not each count up from 2.
  std::map<std::string, int> nextNumber;
  const std::vector<std::string> names = extractor.GetEmbeddedFilesNames();
  if (names.size() > kMaxEmbeddedFiles) {
    std::fprintf(stderr, "pdf2sor: the report holds %zu embedded files, more than %zu\n", names.size(),
                 kMaxEmbeddedFiles);
    return false;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string base = SafeName(names[i], i);
    std::string name = base;
    // Two files of one name both come out.
    if (used.count(name)) {
      int& n = nextNumber.try_emplace(base, 2).first->second;
      do
        name = base + "." + std::to_string(n++);
      while (used.count(name));
    }
    used.insert(name);
    const std::string listed = ListedName(name);
    try {
      std::vector<uint8_t> bytes = extractor.GetEmbeddedFileAt(i);
      if (bytes.empty()) {
        std::fprintf(stderr, "pdf2sor: cannot extract %s: it holds no data\n", listed.c_str());
        ok = false;
        continue;
      }
      if (const std::string why = TraceRefusal(bytes); !why.empty()) {
        std::fprintf(stderr, "pdf2sor: cannot extract %s: %s\n", listed.c_str(), why.c_str());
        ok = false;
        continue;
      }
      files.push_back(Extracted{name, std::move(bytes)});
    } catch (const rengine::RengineException& e) {
      std::fprintf(stderr, "pdf2sor: cannot extract %s: %s\n", listed.c_str(), e.GetMessage().c_str());
      ok = false;
      // The budget is spent: the rest would fail the same way.
      if (e.GetMessage().find("in total") != std::string::npos)
        break;
    }
  }
  return ok;
}

// Writes every file aside, then puts them all in place: a file that cannot be
// written leaves the folder as it was. Lists the names written.
bool WriteAll(const std::string& dir, const std::vector<Extracted>& files)
{
  std::vector<std::unique_ptr<win::ReplacingFile>> outputs;
  for (const Extracted& file : files) {
    auto output = std::make_unique<win::ReplacingFile>(dir + "/" + file.name);
    if (!output->Write(file.bytes.data(), file.bytes.size()) || !output->Finish()) {
      std::fprintf(stderr, "pdf2sor: %s\n", output->Error().c_str());
      return false;
    }
    outputs.push_back(std::move(output));
  }
  bool ok = true;
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (!outputs[i]->Commit()) {
      std::fprintf(stderr, "pdf2sor: %s\n", outputs[i]->Error().c_str());
      ok = false;
      continue;
    }
    std::printf("%s\n", ListedName(files[i].name).c_str());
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
  if (!WriteAll(dir, files)) {
    std::fprintf(stderr, "pdf2sor: %s: not every file written\n", input.c_str());
    return 1;
  }
  return 0;
}
