// rcc: compiles a resource script (.rc) into a C++ source that defines the
// module's resource directory.
//
//   rcc [-I dir]... [-D name[=value]]... [-l language] [--depfile file]
//       -o output.cpp script.rc
//
// Errors are printed as "file:line: error: text"; the exit status is then 1
// (2 for a bad command line) and no output is written.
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
#include "standin/replacing_file.h"

namespace fs = std::filesystem;

namespace {

// Default language of resources before any LANGUAGE statement: English (US).
constexpr uint16_t kDefaultLanguage = 0x0409;

int Usage(const std::string& problem)
{
  std::cerr << "rcc: " << problem << "\n"
            << "usage: rcc [-I dir]... [-D name[=value]]... [-l language] [--depfile file] "
               "-o output.cpp script.rc\n";
  return 2;
}

// A path as a make-style dependency file writes it.
std::string DepQuote(const std::string& path)
{
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\')
      out += '\\';
    if (c == '$')
      out += '$';
    out += c;
  }
  return out;
}

bool WriteFile(const fs::path& path, const std::string& content)
{
  return win::WriteFileReplacing(path.string(), content.data(), content.size());
}

}  // namespace

int main(int argc, char** argv)
{
  std::vector<fs::path> includeDirs;
  std::vector<std::pair<std::string, std::string>> defines;
  std::string output;
  std::string depfile;
  std::string script;
  uint16_t language = kDefaultLanguage;

  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const std::string& flag) -> std::string {
      if (a.size() > flag.size())
        return a.substr(flag.size());
      if (i + 1 >= argc)
        return std::string();
      return argv[++i];
    };
    if (a.rfind("-I", 0) == 0) {
      std::string v = value("-I");
      if (v.empty())
        return Usage("-I needs a folder");
      includeDirs.emplace_back(v);
    } else if (a.rfind("-D", 0) == 0) {
      std::string v = value("-D");
      size_t eq = v.find('=');
      defines.emplace_back(v.substr(0, eq), eq == std::string::npos ? "1" : v.substr(eq + 1));
    } else if (a == "-o") {
      output = value("-o");
    } else if (a == "--depfile") {
      depfile = value("--depfile");
    } else if (a == "-l") {
      std::string v = value("-l");
      char* end = nullptr;
      unsigned long l = std::strtoul(v.c_str(), &end, 0);
      if (v.empty() || *end || l > 0xFFFF)
        return Usage("bad language '" + v + "'");
      language = static_cast<uint16_t>(l);
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option '" + a + "'");
    } else if (script.empty()) {
      script = a;
    } else {
      return Usage("more than one script given");
    }
  }
  if (script.empty() || output.empty())
    return Usage(script.empty() ? "no script given" : "no output given (-o)");

  try {
    rcc::Preprocessor pp(includeDirs);
    for (const auto& [name, value] : defines)
      pp.Define(name, value);
    std::vector<rcc::Token> tokens = pp.Run(script);
    rcc::Parser parser(std::move(tokens), includeDirs, language);
    std::vector<rcc::Resource> resources = parser.Parse();
    std::vector<uint8_t> directory = rcc::BuildDirectory(resources);

    std::string scriptName = fs::path(script).filename().string();
    if (!WriteFile(output, rcc::DirectorySource(directory, scriptName))) {
      std::cerr << "rcc: cannot write '" << output << "'\n";
      return 1;
    }
    if (!depfile.empty()) {
      std::vector<std::string> inputs;
      for (const auto* list : {&pp.Files(), &parser.DataFiles()})
        for (const fs::path& f : *list) {
          std::string p = fs::absolute(f).lexically_normal().string();
          if (std::find(inputs.begin(), inputs.end(), p) == inputs.end())
            inputs.push_back(p);
        }
      std::string deps = DepQuote(output) + ":";
      for (const std::string& p : inputs)
        deps += " " + DepQuote(p);
      deps += "\n";
      if (!WriteFile(depfile, deps)) {
        std::cerr << "rcc: cannot write '" << depfile << "'\n";
        return 1;
      }
    }
  } catch (const rcc::CompileError& e) {
    std::cerr << e.pos().Describe() << ": error: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "rcc: error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
