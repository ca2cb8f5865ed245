// rcc: compiles a resource script (.rc) into a C++ source that defines the
// module's resource directory.
//
//   rcc [-I dir]... [-D name[=value]]... [-l language] [--depfile file]
//       -o output.cpp script.rc
//
// Errors are printed as "file:line: error: text"; the exit status is then 1
// (2 for a wrong command line) and no output is written.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Parser.h"
#include "Preprocessor.h"
#include "ResourceDirectory.h"
#include "toolcli/OutputFiles.h"
#include "toolcli/ToolCommandLine.h"

namespace fs = std::filesystem;

namespace {

// Default language of resources before any LANGUAGE statement: English (US).
constexpr uint16_t kDefaultLanguage = 0x0409;

const toolcli::ToolInfo kTool{
    "rcc",
    "[-I DIR]... [-D NAME[=VALUE]]... [-l LANGUAGE] [--depfile FILE] -o OUTPUT.cpp SCRIPT.rc",
    "Compiles a resource script into a C++ source that defines the module's resource directory.",
    {{"-I", "DIR", "a folder to search for included files and resource data"},
     {"-D", "NAME[=VALUE]", "define a preprocessor symbol (VALUE 1 unless given)"},
     {"-l", "LANGUAGE", "the language of resources before any LANGUAGE statement (default 0x0409)"},
     {"--depfile", "FILE", "write the files the script reads as a make-style dependency file"},
     {"-o", "OUTPUT.cpp", "the source to write (required)"}},
    "rcc -I include -D LANG_RU -o strings_ru.rc.cpp strings_ru.rc",
    1,
    1,
    "SCRIPT.rc",
    "Errors are printed as \"file:line: error: text\"; the exit status is then 1 and no\n"
    "output is written."};

// A path as a make-style dependency file writes it.
std::string DepQuote(const std::string& path)
{
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\')
      out += '\\';
    // Make expands a single $, so it is doubled: "x$y" becomes "x$$y".
    if (c == '$')
      out += '$';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  // A set result means the run ends here with that exit status, so it is checked before the
  // options are read.
  if (args.Done())
    return *args.Done();
  std::vector<fs::path> includeDirs;
  for (const std::string& dir : args.Values("-I")) {
    if (dir.empty())
      return args.Wrong("-I needs a folder");
    includeDirs.emplace_back(dir);
  }
  std::vector<std::pair<std::string, std::string>> defines;
  for (const std::string& v : args.Values("-D")) {
    // Only the first = separates name from value: "A=B=C" defines A as "B=C", "A=" defines it as
    // empty, and "A" alone as 1.
    size_t eq = v.find('=');
    defines.emplace_back(v.substr(0, eq), eq == std::string::npos ? "1" : v.substr(eq + 1));
  }
  const std::string output = args.Value("-o");
  const std::string depfile = args.Value("--depfile");
  const std::string script = args.Operands()[0];
  uint16_t language = kDefaultLanguage;
  if (args.Has("-l")) {
    const std::string v = args.Value("-l");
    char* end = nullptr;
    // Base 0 accepts 0x0409 as well as 1033; a leading 0 means octal.
    unsigned long l = std::strtoul(v.c_str(), &end, 0);
    // The empty text needs its own test, because strtoul then leaves end on the terminating NUL,
    // just as after a full match. Trailing characters and values over 16 bits are refused too.
    if (v.empty() || *end || l > 0xFFFF)
      return args.Wrong("bad language '" + v + "'");
    language = static_cast<uint16_t>(l);
  }
  if (output.empty())
    return args.Wrong("no output given (-o)");

  // The preprocessor and the parser stay alive through the whole block, since the dependency list
  // below asks both for the files they used.
  try {
    rcc::Preprocessor pp(includeDirs);
    for (const auto& [name, value] : defines)
      pp.Define(name, value);
    std::vector<rcc::Token> tokens = pp.Run(script);
    rcc::Parser parser(std::move(tokens), includeDirs, language);
    std::vector<rcc::Resource> resources = parser.Parse();
    std::vector<uint8_t> directory = rcc::BuildDirectory(resources);

    // Only the file name goes into the generated comment, so the output does not depend on the
    // folder the script was given in.
    std::string scriptName = fs::path(script).filename().string();
    // The source and its dependency file together or neither.
    std::vector<toolcli::OutputFile> outputs{{output, rcc::DirectorySource(directory, scriptName)}};
    if (!depfile.empty()) {
      std::vector<std::string> inputs;
      for (const auto* list : {&pp.Files(), &parser.DataFiles()})
        for (const fs::path& f : *list) {
          // Absolute, normalized paths let one file reached by two spellings, such as a/../b.h and
          // b.h, count once. The list keeps the order of first use.
          std::string p = fs::absolute(f).lexically_normal().string();
          if (std::find(inputs.begin(), inputs.end(), p) == inputs.end())
            inputs.push_back(p);
        }
      // The target stays as given with -o, unlike the inputs, which are made absolute.
      std::string deps = DepQuote(output) + ":";
      for (const std::string& p : inputs)
        deps += " " + DepQuote(p);
      deps += "\n";
      outputs.push_back({depfile, deps});
    }
    std::string error;
    if (!toolcli::WriteAllOrNone(outputs, error))
      return args.Fail(error);
  } catch (const rcc::CompileError& e) {
    // Errors tied to a place in the script print that place; others, such as the size limit in
    // BuildDirectory, fall to the handler below.
    std::cerr << e.pos().Describe() << ": error: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "rcc: error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
