/*
 * Writes a summary as a short text, reads that text back, and formats a summary as a table for
 * display. Reading goes by position: the text is cut at single spaces and each number is taken
 * from a fixed token index, while the labels are not checked. Any change to the spaces or the
 * order of fields in SummaryText therefore has to be matched by the indexes in ParseSummaryText.
 */
#include "SummaryText.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The pieces between separators; an empty text gives none.
std::vector<std::string> Split(const std::string& text, char separator)
{
  // Neighbouring separators give empty pieces, so a doubled space shifts every later index.
  std::vector<std::string> parts;
  if (text.empty())
    return parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// The leading decimal number, as an unsigned word; 0 when there is none.
uint32_t Number(const std::string& token) { return static_cast<uint32_t>(std::strtoul(token.c_str(), nullptr, 10)); }

}  // namespace

std::string SummaryText(const InspectionSummary& s)
{
  if (s[InspectionSummary::Valid] == 0)
    return {};
  const uint32_t scope = (s[2] == 1 || s[2] == 2) ? s[2] : 0;
  const uint32_t verdict = (s[4] >= 1 && s[4] <= 6) ? s[4] : 0;
  char text[512];
  // Line breaks are not separators: a value at a line's end is read as a token such as "12\n",
  // where the number parser stops at the break. The full text makes 32 tokens, 0 to 31.
  std::snprintf(text, sizeof text,
                "Ver:_%d_\naDef: %u %u %u\n aScr: %u %u %u\n bDef: %u %u %u\n bScr: %u %u %u\n dDef: %u %u %u\n dScr: "
                "%u %u %u\n Multi %u\n Scope %u\n isRect %u\n Concl %u\n",
                1, s[10], s[8], s[9], s[7], s[5], s[6], s[16], s[14], s[15], s[13], s[11], s[12], s[22], s[20], s[21],
                s[19], s[17], s[18], s[0], scope, s[3], verdict);
  return text;
}

InspectionSummary ParseSummaryText(const std::string& text)
{
  InspectionSummary s;
  const std::vector<std::string> tokens = Split(text, ' ');
  if (tokens.size() < 26)
    return s;
  // A token index past the last reads the last.
  const auto token = [&tokens](size_t i) -> const std::string& { return tokens[std::min(i, tokens.size() - 1)]; };
  // The first token, "Ver:_1_\naDef:", splits into three pieces with the version in the middle.
  // Without two underscores the version is 0 and the scope, isRect and Concl fields are not read.
  const std::vector<std::string> head = Split(token(0), '_');
  const uint32_t version = head.size() > 2 ? Number(head[1]) : 0;
  // Pairs of token index and summary word, in the order SummaryText prints them: the first number
  // after "aDef:" is token 1 and goes to word 10. The skipped indexes 4, 8, 12, 16 and 20 are
  // labels.
  static const size_t kMap[][2] = {{1, 10},  {2, 8},   {3, 9},   {5, 7},   {6, 5},   {7, 6},
                                   {9, 16},  {10, 14}, {11, 15}, {13, 13}, {14, 11}, {15, 12},
                                   {17, 22}, {18, 20}, {19, 21}, {21, 19}, {22, 17}, {23, 18}};
  for (const auto& [index, word] : kMap)
    s[word] = Number(token(index));
  s[0] = Number(token(25)) != 0 ? 1 : 0;
  if (version >= 1) {
    const uint32_t scope = Number(token(27));
    s[2] = (scope == 1 || scope == 2) ? scope : 0;
    s[3] = Number(token(29)) != 0 ? 1 : 0;
    const uint32_t verdict = Number(token(31));
    s[4] = (verdict >= 1 && verdict <= 6) ? verdict : 0;
  }
  // Word 1 has no field in the text; it is set once enough tokens were found.
  s[1] = 1;
  return s;
}

CString FormatResultText(const InspectionSummary& s)
{
  if (s[InspectionSummary::Valid] == 0)
    return u"No Info";
  CString text;
  text.Format(
      u"Zones\t| Scr\t| Def\t|\n A\t| %d %d %d\t| %d %d %d\t|\n B\t| %d %d %d\t| %d %d %d\t|\n D\t| %d %d "
      u"%d\t| %d %d %d\t|\n %s\n %s\n %s",
      s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13], s[14], s[15], s[16], s[17], s[18], s[19], s[20], s[21],
      s[22], s[0] == 0 ? u"Single mode" : u"Multi mode",
      s[2] == 1   ? u"Type 1 scope"
      : s[2] == 2 ? u"Type 2 scope"
                  : u"UNKNOWN",
      s[3] == 0 ? u"Dots mode" : u"Rect mode");
  return text;
}
