/*
 * Tests the command line reader by running it on word lists and comparing what it prints, the exit
 * code it settles on and the operands and options it hands back. Parse does this for most tests:
 * it builds an argv, captures both output streams around the constructor and gathers the results.
 * Tests that need the reader itself, for option lists or number ranges, build it directly. An
 * empty Done() means the program is to run; 0 means help or version was printed, 2 that the line
 * was wrong.
 */
#include "toolcli/ToolCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using toolcli::ToolCommandLine;
using toolcli::ToolInfo;

namespace {

// The two 2s are the least and the most operands, so one word is reported as missing operands and
// a third as unexpected. "/u" is declared as a second spelling, which sets it apart from a path
// such as "/tmp/a".
const ToolInfo kTool{"tool",
                     "[OPTION]... IN OUT",
                     "Turns IN into OUT.",
                     {{"-o, --out", "DIR", "the folder of the output"},
                      {"--brief", nullptr, "the short form"},
                      {"-I", "DIR", "a folder to search"},
                      {"-u, /u", nullptr, "undo"},
                      {"--dpi", "N", "dots per inch"}},
                     "tool --brief -o out in.sor out.sor",
                     2,
                     2,
                     "IN and OUT"};

// A command line as main() receives it.
class Argv {
public:
  // The pointers lead into the strings of words_, so they are taken once the words are in their
  // final place. Changing words_ later, or copying the object and dropping the first one, would
  // leave them dangling.
  explicit Argv(std::vector<std::string> words) : words_(std::move(words))
  {
    for (std::string& w : words_)
      pointers_.push_back(w.data());
  }
  int Count() const { return static_cast<int>(pointers_.size()); }
  char** Words() { return pointers_.data(); }

private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// What a run of the tool on these words printed and answered.
struct Answer {
  std::string out, err;
  std::optional<int> done;
  std::vector<std::string> operands;
  std::string outValue;
};

Answer Parse(std::vector<std::string> words, const ToolInfo& info = kTool)
{
  // main() receives the program's name as word 0, so callers of Parse pass just the words after
  // it.
  words.insert(words.begin(), info.name);
  Argv argv(words);
  // Capturing starts before the reader is built because the constructor itself prints help,
  // version and errors.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ToolCommandLine line(info, argv.Count(), argv.Words());
  Answer run;
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  run.done = line.Done();
  run.operands = line.Operands();
  run.outValue = line.Value("--out", "<none>");
  return run;
}

TEST(ToolCommandLine, HelpIsTheUsageOnStandardOutput)
{
  for (const char* help : {"-h", "--help"}) {
    // Help wins although an operand is missing and an unknown option follows: the exit code is 0
    // and nothing goes to standard error.
    const Answer run = Parse({"in", help, "--bogus"});
    EXPECT_EQ(run.done, 0) << help;
    EXPECT_EQ(run.err, "") << help;
    // rfind with start position 0 can match at the very beginning alone, so this checks that the
    // output starts with the usage.
    EXPECT_EQ(run.out.rfind("Usage: tool [OPTION]... IN OUT\nTurns IN into OUT.\n", 0), 0u) << run.out;
    // One line per option, long-only ones lined up with the long names.
    EXPECT_NE(run.out.find("\n  -o, --out DIR  "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n      --brief    "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  -h, --help     print this help and exit\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n      --version  print the version and exit\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nExample:\n  tool --brief -o out in.sor out.sor\n"), std::string::npos) << run.out;
  }
}

TEST(ToolCommandLine, VersionIsTheTreesVersion)
{
  const Answer run = Parse({"--version"});
  EXPECT_EQ(run.done, 0);
  EXPECT_EQ(run.out, std::string("tool ") + toolcli::ProjectVersion() + "\n");
  // Without this an empty version would pass the comparison above.
  EXPECT_NE(std::string(toolcli::ProjectVersion()), "");
  EXPECT_EQ(run.err, "");
}

TEST(ToolCommandLine, WrongCommandLinesAreOneLineAndTheHint)
{
  struct Case {
    std::vector<std::string> words;
    const char* line;
  };
  // An attached value is left out of the message, so "--bogus=3" is reported as '--bogus'. A
  // declared option is named by the spelling that was typed, '-o' or '--out', with its value's
  // name in brackets.
  const Case cases[] = {
      {{"--bogus", "a", "b"}, "unknown option '--bogus'"},
      {{"-x", "a", "b"}, "unknown option '-x'"},
      {{"--bogus=3", "a", "b"}, "unknown option '--bogus'"},
      {{"--brief=yes", "a", "b"}, "option '--brief' takes no value"},
      {{"a", "b", "--out"}, "option '--out' needs a value (DIR)"},
      // An option is never taken as the folder.
      {{"a", "b", "--out", "--help"}, "option '--out' needs a value (DIR)"},
      {{"a", "b", "-o", "-x"}, "option '-o' needs a value (DIR)"},
      {{"a"}, "missing IN and OUT"},
      {{"a", "b", "c"}, "unexpected argument 'c'"},
  };
  for (const Case& c : cases) {
    const Answer run = Parse(c.words);
    EXPECT_EQ(run.done, 2) << c.line;
    EXPECT_EQ(run.out, "") << c.line;
    // The whole of standard error is compared, so a wrong line gives one message and the hint, not
    // one message per mistake.
    EXPECT_EQ(run.err, std::string("tool: ") + c.line + "\nTry 'tool --help'.\n");
  }
}

TEST(ToolCommandLine, EveryFormOfAValue)
{
  // The value may be the next word or be attached, after "=" for the long name and directly for
  // the short one. In the last case the option is given twice and the later "dir" replaces
  // "other"; it also shows options standing between operands.
  for (const std::vector<std::string>& words : {std::vector<std::string>{"-o", "dir", "a", "b"},
                                                {"-odir", "a", "b"},
                                                {"--out", "dir", "a", "b"},
                                                {"--out=dir", "a", "b"},
                                                {"a", "--out", "other", "b", "--out", "dir"}}) {
    const Answer run = Parse(words);
    EXPECT_EQ(run.done, std::nullopt) << run.err;
    EXPECT_EQ(run.outValue, "dir");
    EXPECT_EQ(run.operands, (std::vector<std::string>{"a", "b"}));
  }
}

TEST(ToolCommandLine, WordsThatAreNoOptions)
{
  // "-" is an operand, a negative number is a value, "--" ends the options.
  Answer run = Parse({"-", "--out", "-5", "--", "-x"});
  EXPECT_EQ(run.done, std::nullopt) << run.err;
  // "--" itself is dropped, and the "-x" behind it becomes an operand instead of an unknown
  // option.
  EXPECT_EQ(run.operands, (std::vector<std::string>{"-", "-x"}));
  EXPECT_EQ(run.outValue, "-5");
  // A path beginning with a slash is a file unless it is a declared spelling.
  run = Parse({"/u", "/tmp/a", "/tmp/b"});
  EXPECT_EQ(run.done, std::nullopt) << run.err;
  EXPECT_EQ(run.operands, (std::vector<std::string>{"/tmp/a", "/tmp/b"}));
}

TEST(ToolCommandLine, OptionsByAnySpellingInOrder)
{
  Argv argv({"tool", "-I", "one", "/u", "a", "-Itwo", "b", "--brief"});
  ToolCommandLine line(kTool, argv.Count(), argv.Words());
  ASSERT_EQ(line.Done(), std::nullopt);
  // An option is found by either of its spellings, whichever was typed; here it was "/u".
  EXPECT_TRUE(line.Has("-u"));
  EXPECT_TRUE(line.Has("/u"));
  EXPECT_TRUE(line.Has("--brief"));
  EXPECT_FALSE(line.Has("--out"));
  // Values keeps both uses in order, "one" as a separate word and "two" attached, where a single
  // value would be the last one.
  EXPECT_EQ(line.Values("-I"), (std::vector<std::string>{"one", "two"}));
  // The four are -I one, /u, -Itwo and --brief; operands between them are not counted. An entry
  // keeps the spelling as typed and points to its declaration.
  ASSERT_EQ(line.Options().size(), 4u);
  EXPECT_EQ(line.Options()[1].spelling, "/u");
  EXPECT_EQ(line.Options()[3].option->names, std::string("--brief"));
}

TEST(ToolCommandLine, WholeNumbersWithinTheirRange)
{
  struct Case {
    const char* value;
    std::optional<int64_t> number;
  };
  // Both ends of the range 24 to 600 count as valid, 23 and 601 do not. An empty value is an error
  // and does not fall back to the default 96, and the twenty digits are more than int64_t holds.
  const Case cases[] = {{"96", 96},  {"24", 24}, {"600", 600}, {"23", {}},
                        {"601", {}}, {"9x", {}}, {"", {}},     {"99999999999999999999", {}}};
  for (const Case& c : cases) {
    Argv argv({"tool", std::string("--dpi=") + c.value, "a", "b"});
    // The range is checked by Integer, after the constructor, so the capture has to span both
    // calls.
    testing::internal::CaptureStderr();
    ToolCommandLine line(kTool, argv.Count(), argv.Words());
    const auto number = line.Integer("--dpi", 96, 24, 600);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(number, c.number) << c.value;
    if (c.number) {
      EXPECT_EQ(line.Done(), std::nullopt);
    } else {
      // The words themselves were well formed; it is the failed Integer call that turns the answer
      // to 2. Done() therefore has to be asked after the numbers are read.
      EXPECT_EQ(line.Done(), 2) << c.value;
      EXPECT_EQ(err, std::string("tool: option '--dpi' takes a whole number from 24 to 600, not '") + c.value +
                         "'\nTry 'tool --help'.\n");
    }
  }
}

}  // namespace

// A program with switches of its own, -h among them: only --help, --version
// and unknown long options are answered, the rest is left to it.
const ToolInfo kOwnSwitches{"prog",
                            "[-h CAPTION] [/AUTO] [FILE]...",
                            "Opens the files.",
                            {{"-h", "CAPTION", "the caption's end"}, {"/AUTO", nullptr, "run the automation"}},
                            "prog -h site /AUTO a.sor",
                            0,
                            toolcli::kAnyCount,
                            "FILE",
                            nullptr,
                            false,
                            true};

TEST(ToolCommandLine, SwitchesOfTheProgramsOwnAreLeftToIt)
{
  Answer run = Parse({"-h", "site", "-N", "/auto", "-x", "a.sor"}, kOwnSwitches);
  EXPECT_EQ(run.done, std::nullopt) << run.err;
  // Even the declared -h and its caption come back as operands, in their order, so the program can
  // parse them itself. Undeclared short switches are no error here.
  EXPECT_EQ(run.operands, (std::vector<std::string>{"-h", "site", "-N", "/auto", "-x", "a.sor"}));

  run = Parse({"a.sor", "--help"}, kOwnSwitches);
  EXPECT_EQ(run.done, 0);
  // Its -h is not the help's.
  EXPECT_NE(run.out.find("\n  -h CAPTION     the caption's end\n"), std::string::npos) << run.out;
  // The program has taken -h, so help is listed under its long name alone.
  EXPECT_NE(run.out.find("\n      --help     print this help and exit\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("-h, --help"), std::string::npos) << run.out;

  run = Parse({"--version"}, kOwnSwitches);
  EXPECT_EQ(run.out, std::string("prog ") + toolcli::ProjectVersion() + "\n");

  run = Parse({"a.sor", "--bogus=1"}, kOwnSwitches);
  EXPECT_EQ(run.done, 2);
  // An unknown long option is still refused, although the unknown short "-x" above was passed on.
  EXPECT_EQ(run.err, "prog: unknown option '--bogus'\nTry 'prog --help'.\n");
}
