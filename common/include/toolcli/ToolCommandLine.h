// The command line of a tool, read the way every tool of the tree reads it:
// -h/--help prints the usage on standard output, --version the tree's
// version (both exit 0); a wrong command line is one line saying what is
// wrong and "Try 'TOOL --help'." on standard error (exit 2).
//
// Options are "-o VALUE", "-oVALUE", "--out VALUE" and "--out=VALUE"; "--"
// ends them. A word that looks like an option is never taken as an option's
// value or as a file, so "--out --help" is an error, not a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolcli {

// As many operands as are given.
constexpr size_t kAnyCount = std::numeric_limits<size_t>::max();

struct ToolOption {
  // The spellings, ", " between them as the help shows them: "-o, --out".
  const char* names;
  // The value's placeholder ("DIR"); nullptr for an option without a value.
  const char* value;
  // One line of help.
  const char* help;
};

struct ToolInfo {
  const char* name;
  // The forms of the command line after the tool's name, one a line.
  const char* synopsis;
  // What the tool does, a line or two.
  const char* purpose;
  std::vector<ToolOption> options;
  // One typical command line, the tool's name first.
  const char* example;
  // The operands a run takes; `operands` names them in messages ("IN.sor").
  size_t minOperands = 0;
  size_t maxOperands = kAnyCount;
  const char* operands = "FILE";
  // Further lines after the options (formats, exit codes); may be nullptr.
  const char* details = nullptr;
  // The first operand ends the options: the words behind it are handed on
  // as they are (a program and its arguments).
  bool operandEndsOptions = false;
  // The program reads its switches itself, by rules of its own (its
  // options are listed for the help only): here only --help, --version and
  // an unknown "--word" are answered, every other word is an operand.
  bool ownSwitches = false;
};

// The version of the tree this build was made from.
const char* ProjectVersion();

// The usage text --help prints.
std::string HelpText(const ToolInfo& info);

class ToolCommandLine {
public:
  struct Given {
    const ToolOption* option;
    std::string spelling;
    std::string value;
  };

  // Reads argv[1..argc-1]; when the run ends here (help, version, a wrong
  // command line) the answer is printed and Done() holds the exit code.
  ToolCommandLine(const ToolInfo& info, int argc, char** argv);

  std::optional<int> Done() const { return done_; }

  // An option by any of its spellings; the last value given wins.
  bool Has(std::string_view name) const;
  std::string Value(std::string_view name, const std::string& fallback = {}) const;
  std::vector<std::string> Values(std::string_view name) const;
  // Of options that undo each other (--brief, --full), the one given last.
  std::string LastOf(std::initializer_list<std::string_view> names, const std::string& fallback) const;
  // The options in the order given.
  const std::vector<Given>& Options() const { return given_; }
  const std::vector<std::string>& Operands() const { return operands_; }

  // A whole number option within [min, max]; a wrong one ends the run as a
  // wrong command line (Done() then holds 2).
  std::optional<int64_t> Integer(std::string_view name, int64_t fallback, int64_t min, int64_t max);

  // A wrong command line found by the tool: prints the line and the hint;
  // returns 2 (and Done() holds it).
  int Wrong(const std::string& problem);
  // A failure while working: "TOOL: message" on standard error; returns 1.
  int Fail(const std::string& message) const;

private:
  const ToolOption* Find(std::string_view spelling) const;
  bool Read(int argc, char** argv);

  const ToolInfo& info_;
  std::vector<Given> given_;
  std::vector<std::string> operands_;
  std::optional<int> done_;
};

// True for a word a command line would read as an option: "-x", "--x";
// not "-" and not a negative number.
bool LooksLikeOption(std::string_view word);

}  // namespace toolcli
