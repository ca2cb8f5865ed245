// The script's preprocessor: #include, object-like #define/#undef,
// #ifdef/#ifndef/#if/#elif/#else/#endif, #pragma code_page, #error, and
// comments. Each file starts in the default code page (UTF-8);
// `#pragma code_page(1251)` switches the rest of that file.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Token.h"

namespace rcc {

class Preprocessor {
public:
  explicit Preprocessor(std::vector<std::filesystem::path> includeDirs);

  // -D NAME[=value] of the command line.
  void Define(const std::string& name, const std::string& value);

  // The tokens of the whole script, macros expanded.
  std::vector<Token> Run(const std::filesystem::path& script);

  // Every file read, for the dependency list.
  const std::vector<std::filesystem::path>& Files() const { return files_; }

private:
  struct Conditional {
    bool parentActive;
    bool active;    // this branch is taken
    bool anyTaken;  // some branch of this #if was taken
    bool seenElse;
    SourcePos pos;
  };

  void ProcessFile(const std::filesystem::path& file, const SourcePos& from, int depth);
  void Directive(const std::string& text, const SourcePos& pos, const std::filesystem::path& file, uint32_t& codePage,
                 std::vector<Conditional>& conds, int depth);
  void AppendExpanded(const Token& t, std::vector<Token>& out, std::set<std::string>& active, int depth) const;
  bool EvaluateCondition(std::vector<Token> tokens, const SourcePos& pos) const;
  std::filesystem::path FindInclude(const std::string& name, bool quoted, const std::filesystem::path& from) const;

  std::vector<std::filesystem::path> includeDirs_;
  std::map<std::string, std::vector<Token>> macros_;
  std::vector<std::filesystem::path> files_;
  std::vector<Token> out_;
};

}  // namespace rcc
