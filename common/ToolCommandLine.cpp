/*
 * Turns argv into options and operands, or into an exit code with a printed answer. The
 * constructor runs Read once, word by word; Find maps a spelling to an entry of the tool's option
 * table, or to the built-in help and version, and the matches are kept in the order given. The
 * queries then search that list. Read stops at the first answer, and Wrong can also set the exit
 * code later, through Integer, so a caller has to look at Done() after both.
 */
#include "toolcli/ToolCommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace toolcli {

namespace {

// Read tells help and version by these objects' addresses, so Find has to return these very
// objects and not copies.
const ToolOption kHelp{"-h, --help", nullptr, "print this help and exit"};
// For a program whose own switches take -h.
const ToolOption kLongHelp{"--help", nullptr, "print this help and exit"};
const ToolOption kVersion{"--version", nullptr, "print the version and exit"};

// The spellings of "-o, --out" one by one.
std::vector<std::string_view> Spellings(const ToolOption& option)
{
  std::vector<std::string_view> out;
  std::string_view rest = option.names;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    std::string_view one = rest.substr(0, comma);
    while (!one.empty() && one.front() == ' ')
      one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ')
      one.remove_suffix(1);
    if (!one.empty())
      out.push_back(one);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return out;
}

bool Spells(const ToolOption& option, std::string_view word)
{
  const auto all = Spellings(option);
  return std::find(all.begin(), all.end(), word) != all.end();
}

// The option column of a help line; long-only options line up with the long
// names of those that have a short one.
std::string OptionColumn(const ToolOption& option)
{
  std::string column = "  ";
  // Four spaces take the place of a short name such as "-h, ".
  const std::string_view names = option.names;
  if (names.size() > 1 && names[0] == '-' && names[1] == '-')
    column += "    ";
  column += names;
  if (option.value) {
    column += ' ';
    column += option.value;
  }
  return column;
}

// An empty text adds nothing, and a final newline adds no blank line. With HelpText's two
// prefixes, "a\nb" becomes a "Usage:" line for a and an "or:" line for b.
void AppendLines(std::string& out, const char* first, const char* others, std::string_view text)
{
  bool start = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    out += start ? first : others;
    out += text.substr(0, end);
    out += '\n';
    start = false;
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

}  // namespace

bool LooksLikeOption(std::string_view word)
{
  if (word.size() < 2 || word[0] != '-')
    return false;
  // A digit after the dash, or after "-.", makes it a number: "-5" and "-.5" can be values or
  // operands, while "-x" is an option.
  const char next = word[1] == '.' && word.size() > 2 ? word[2] : word[1];
  return !(next >= '0' && next <= '9');
}

std::string HelpText(const ToolInfo& info)
{
  std::string out;
  const std::string usage = std::string("Usage: ") + info.name + " ";
  const std::string more = std::string("   or: ") + info.name + " ";
  if (*info.synopsis)
    AppendLines(out, usage.c_str(), more.c_str(), info.synopsis);
  else
    out += std::string("Usage: ") + info.name + '\n';
  AppendLines(out, "", "", info.purpose);
  std::vector<const ToolOption*> all;
  // A program that reads its own switches leaves -h to them.
  bool shortHelpTaken = info.ownSwitches;
  for (const ToolOption& option : info.options) {
    all.push_back(&option);
    shortHelpTaken = shortHelpTaken || Spells(option, "-h");
  }
  all.push_back(shortHelpTaken ? &kLongHelp : &kHelp);
  all.push_back(&kVersion);
  // The widest column sets where the help starts: "  -h, --help" is 12 wide and the indented
  // "--version" 15, so with no other options each help text starts after 17 characters.
  size_t width = 0;
  for (const ToolOption* option : all)
    width = std::max(width, OptionColumn(*option).size());
  out += "\nOptions:\n";
  for (const ToolOption* option : all) {
    std::string column = OptionColumn(*option);
    column.resize(width + 2, ' ');
    out += column + option->help + '\n';
  }
  if (info.details) {
    out += '\n';
    AppendLines(out, "", "", info.details);
  }
  out += std::string("\nExample:\n  ") + info.example + '\n';
  return out;
}

// info is kept by reference and given_ points into its options, so it has to outlive this object.
// Operands are counted only when Read got to the end; otherwise a request for help would also be
// told of a missing operand.
ToolCommandLine::ToolCommandLine(const ToolInfo& info, int argc, char** argv) : info_(info)
{
  if (!Read(argc, argv))
    return;
  if (operands_.size() < info_.minOperands)
    Wrong(std::string("missing ") + info_.operands);
  else if (operands_.size() > info_.maxOperands)
    Wrong("unexpected argument '" + operands_[info_.maxOperands] + "'");
}

const ToolOption* ToolCommandLine::Find(std::string_view spelling) const
{
  // The tool's own options come first, so that a tool can give -h a meaning of its own.
  for (const ToolOption& option : info_.options)
    if (Spells(option, spelling))
      return &option;
  if (spelling == "--help" || spelling == "-h")
    return &kHelp;
  return spelling == "--version" ? &kVersion : nullptr;
}

// False when the run ends here.
bool ToolCommandLine::Read(int argc, char** argv)
{
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (options && word == "--") {
      options = false;
      continue;
    }
    if (options && info_.ownSwitches && word != "--help" && word != "--version") {
      // Only an unknown long option is answered; the rest is the program's.
      if (word.size() > 2 && word.rfind("--", 0) == 0) {
        Wrong("unknown option '" + word.substr(0, word.find('=')) + "'");
        return false;
      }
      operands_.push_back(word);
      continue;
    }
    const ToolOption* option = options ? Find(word) : nullptr;
    std::string spelling = word;
    std::optional<std::string> value;
    if (!option && options && LooksLikeOption(word)) {
      const size_t equals = word.find('=');
      if (word[1] == '-' && equals != std::string::npos) {
        // --name=value
        spelling = word.substr(0, equals);
        option = Find(spelling);
        if (option && !option->value) {
          Wrong("option '" + spelling + "' takes no value");
          return false;
        }
        value = word.substr(equals + 1);
      } else if (word[1] != '-') {
        // -oVALUE
        spelling = word.substr(0, 2);
        option = Find(spelling);
        // Flags cannot be run together: with a valueless -v, "-vq" is refused.
        if (option && !option->value)
          option = nullptr;
        if (option)
          value = word.substr(2);
      }
      if (!option) {
        Wrong("unknown option '" + spelling + "'");
        return false;
      }
    }
    if (!option) {
      operands_.push_back(word);
      // Once false, options stays false, and the words that follow skip Find and become operands.
      options = options && !info_.operandEndsOptions;
      continue;
    }
    if (option == &kHelp) {
      std::fputs(HelpText(info_).c_str(), stdout);
      done_ = 0;
      return false;
    }
    if (option == &kVersion) {
      std::printf("%s %s\n", info_.name, ProjectVersion());
      done_ = 0;
      return false;
    }
    // The optional tells "--out=", an empty value that counts as given, from "--out", which takes
    // the next word. "-5" passes as that word, "-x" does not.
    if (option->value && !value) {
      if (i + 1 >= argc || LooksLikeOption(argv[i + 1])) {
        Wrong("option '" + spelling + "' needs a value (" + option->value + ")");
        return false;
      }
      value = argv[++i];
    }
    given_.push_back(Given{option, spelling, value.value_or(std::string())});
  }
  return true;
}

bool ToolCommandLine::Has(std::string_view name) const
{
  return std::any_of(given_.begin(), given_.end(), [&](const Given& g) { return Spells(*g.option, name); });
}

std::string ToolCommandLine::Value(std::string_view name, const std::string& fallback) const
{
  for (auto it = given_.rbegin(); it != given_.rend(); ++it)
    if (Spells(*it->option, name))
      return it->value;
  return fallback;
}

std::string ToolCommandLine::LastOf(std::initializer_list<std::string_view> names, const std::string& fallback) const
{
  // The command line decides, not the order of names. The name comes back as the caller wrote it:
  // "-b" typed for an option "-b, --brief" is returned as "--brief" when that was asked for.
  for (auto it = given_.rbegin(); it != given_.rend(); ++it)
    for (std::string_view name : names)
      if (Spells(*it->option, name))
        return std::string(name);
  return fallback;
}

std::vector<std::string> ToolCommandLine::Values(std::string_view name) const
{
  std::vector<std::string> out;
  for (const Given& g : given_)
    if (Spells(*g.option, name))
      out.push_back(g.value);
  return out;
}

// The fallback is not checked against min and max; an empty result means that the error is already
// printed.
std::optional<int64_t> ToolCommandLine::Integer(std::string_view name, int64_t fallback, int64_t min, int64_t max)
{
  if (!Has(name))
    return fallback;
  const std::string text = Value(name);
  char* end = nullptr;
  errno = 0;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  // strtoll clamps a number that is too large to the type's limit, so ERANGE is needed to refuse
  // it even when max is that limit.
  if (text.empty() || *end != '\0' || errno == ERANGE || number < min || number > max) {
    Wrong("option '" + std::string(name) + "' takes a whole number from " + std::to_string(min) + " to " +
          std::to_string(max) + ", not '" + text + "'");
    return std::nullopt;
  }
  return number;
}

int ToolCommandLine::Wrong(const std::string& problem)
{
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", info_.name, problem.c_str(), info_.name);
  done_ = 2;
  return 2;
}

// Leaves Done() as it is, so the caller has to pass the 1 on itself.
int ToolCommandLine::Fail(const std::string& message) const
{
  std::fprintf(stderr, "%s: %s\n", info_.name, message.c_str());
  return 1;
}

}  // namespace toolcli
