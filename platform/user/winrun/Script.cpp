/*
 * Reads script text into steps, each a verb followed by plain words and options. ParseScript goes
 * line by line and lets ParseLine cut the words; blank lines and comments give no step. A word's
 * op tells the kinds apart, and Plain, Option and Value rely on it. The first bad line ends the
 * parse, and no steps are returned.
 */
#include "Script.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace winrun {

std::vector<std::string> Step::Plain() const
{
  std::vector<std::string> out;
  for (const auto& w : words)
    if (!w.op)
      out.push_back(w.value);
  return out;
}

// The pointer leads into the step's own words and lasts only as long as they do. Of duplicates,
// the first counts.
const Word* Step::Option(const std::string& name) const
{
  for (const auto& w : words)
    if (w.op && w.name == name)
      return &w;
  return nullptr;
}

std::optional<std::string> Step::Value(const std::string& name) const
{
  if (const Word* w = Option(name))
    return w->value;
  return std::nullopt;
}

namespace {

// A quoted text from just after its opening quote; false when it does not end.
bool ReadQuoted(const std::string& line, size_t& i, std::string& out)
{
  while (i < line.size()) {
    char c = line[i++];
    if (c == '"')
      return true;
    // \" and \\ are escapes; any other backslash is itself (Windows paths).
    if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
      out += line[i++];
      continue;
    }
    out += c;
  }
  return false;
}

bool IsNameChar(char c) { return std::islower(static_cast<unsigned char>(c)) || c == '-'; }

bool ParseLine(const std::string& line, Step& step, std::string& what)
{
  size_t i = 0;
  bool first = true;
  while (true) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
      ++i;
    if (i >= line.size() || line[i] == '#')
      break;
    Word w;
    size_t start = i;
    while (i < line.size() && IsNameChar(line[i]))
      ++i;
    // text~"a b" gives the name text and the op '~'. Without an operator the scan goes back, and
    // the letters become part of a plain value.
    if (i > start && i < line.size() && (line[i] == '=' || line[i] == '~')) {
      w.name = line.substr(start, i - start);
      w.op = line[i++];
    } else {
      i = start;
    }
    if (i < line.size() && line[i] == '"') {
      ++i;
      if (!ReadQuoted(line, i, w.value)) {
        what = "a quote is not closed";
        return false;
      }
    } else {
      // An unquoted value runs to the next blank, so '#' or a quote inside it is ordinary text.
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        w.value += line[i++];
    }
    if (first) {
      if (w.op) {
        what = "a step starts with its name";
        return false;
      }
      step.verb = w.value;
      first = false;
    } else {
      step.words.push_back(std::move(w));
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<Step>> ParseScript(const std::string& text, std::string& error)
{
  std::vector<Step> steps;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Skipped lines are counted too, so the numbers match the script.
    ++number;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    Step step;
    step.line = number;
    std::string what;
    if (!ParseLine(line, step, what)) {
      error = "line " + std::to_string(number) + ": " + what;
      return std::nullopt;
    }
    if (step.verb.empty())
      continue;
    // A verb was found, so the line has a character that is not blank.
    size_t from = line.find_first_not_of(" \t");
    step.text = line.substr(from);
    steps.push_back(std::move(step));
  }
  return steps;
}

long long ParseDuration(const std::string& text)
{
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || v < 0)
    return -1;
  // "250" and "250ms" give 250, "1.5s" gives 1500; other units give -1.
  std::string unit(end);
  if (unit.empty() || unit == "ms")
    return static_cast<long long>(v);
  if (unit == "s")
    return static_cast<long long>(v * 1000);
  return -1;
}

}  // namespace winrun
