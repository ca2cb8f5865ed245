// A winrun script: one step a line, words separated by blanks, "quoted"
// words with \" and \\ inside, options as name=value or name~value (the
// value may be quoted), '#' to the end of a line is a comment.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace winrun {

struct Word {
  std::string name;  // empty for a plain word
  char op = 0;       // '=' or '~' for an option
  std::string value;
};

struct Step {
  int line = 0;
  std::string text;  // as written, for messages
  std::string verb;
  std::vector<Word> words;

  // Plain words after the verb, in order.
  std::vector<std::string> Plain() const;
  const Word* Option(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
};

// Parses a script; on a syntax error gives nothing and sets error to
// "line N: what".
std::optional<std::vector<Step>> ParseScript(const std::string& text, std::string& error);

// "250ms", "5s", "2.5s", "300" (milliseconds); negative for a bad text.
long long ParseDuration(const std::string& text);

}  // namespace winrun
