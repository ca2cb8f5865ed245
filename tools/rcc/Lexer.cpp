/*
 * Prepares script lines for the parser in two steps: StripComments drops comments, and LexLine
 * cuts what is left into tokens. LexLine looks at the next character to choose between LexString,
 * LexNumber, an identifier and punctuation; each branch moves the shared index past what it
 * consumed. The only state kept between lines is the caller's inComment flag. A string token
 * carries two forms side by side, decoded UTF-16 and raw bytes, because text fields need the first
 * and raw data the second. Malformed input throws CompileError at the line's position.
 */
#include "Lexer.h"

#include <cctype>
#include <cstdio>

#include "CodePage.h"

namespace rcc {
namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The -1 for other characters is what ends the digit loops below.
int HexDigit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Reads the literal whose opening quote is at line[i]; i ends after it.
Token LexString(std::string_view line, size_t& i, bool wide, uint32_t codePage, const SourcePos& pos)
{
  Token t;
  t.kind = Token::Kind::String;
  t.isWide = wide;
  t.pos = pos;
  // Bytes are collected and decoded together, since decoding them one at a time would break
  // multi-byte UTF-8 characters.
  std::string run;  // raw bytes not yet decoded into t.wide
  auto flush = [&] {
    t.wide += DecodeText(codePage, run);
    run.clear();
  };
  ++i;
  for (;;) {
    if (i >= line.size())
      throw CompileError(pos, "unterminated string");
    char c = line[i];
    if (c == '"') {
      // A doubled quote is tested before the closing one: "a""b" is one string, a"b.
      if (i + 1 < line.size() && line[i + 1] == '"') {
        run += '"';
        t.bytes += '"';
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    // A backslash at the very end of the line is kept as an ordinary character, which also keeps
    // line[i + 1] below within the line. The next round then reports the unterminated string.
    if (c != '\\' || i + 1 >= line.size()) {
      run += c;
      t.bytes += c;
      ++i;
      continue;
    }
    char e = line[i + 1];
    // A simple escape: one character of the same value in both forms.
    char simple = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'a' ? '\b' : e == '\\' ? '\\' : 0;
    if (simple) {
      run += simple;
      t.bytes += simple;
      i += 2;
      continue;
    }
    uint32_t value = 0;
    size_t j = i + 1;
    if (e == 'x' || e == 'X') {
      // Digits past the limit are ordinary text: "\x414" is the byte 0x41 followed by the
      // character 4, while L"\x414" is the single unit 0x0414.
      size_t maxDigits = wide ? 4 : 2;
      ++j;
      size_t digits = 0;
      while (digits < maxDigits && j < line.size() && HexDigit(line[j]) >= 0) {
        value = value * 16 + static_cast<uint32_t>(HexDigit(line[j]));
        ++j;
        ++digits;
      }
      if (digits == 0)
        throw CompileError(pos, "\\x used with no following hex digits");
    } else if (e >= '0' && e <= '7') {
      size_t digits = 0;
      while (digits < 3 && j < line.size() && line[j] >= '0' && line[j] <= '7') {
        value = value * 8 + static_cast<uint32_t>(line[j] - '0');
        ++j;
        ++digits;
      }
    } else {
      // Not an escape: the backslash stays.
      run += '\\';
      t.bytes += '\\';
      ++i;
      continue;
    }
    // Text before the escape must be decoded first, or the escaped character would land ahead of
    // it in t.wide.
    flush();
    if (wide) {
      t.wide.push_back(static_cast<char16_t>(value));
    } else {
      // Three octal digits can exceed a byte: \777 is 511 and is cut to 0xFF.
      value &= 0xFF;
      t.wide.push_back(DecodeByte(codePage, static_cast<uint8_t>(value)));
    }
    t.bytes.push_back(static_cast<char>(value & 0xFF));
    i = j;
  }
  flush();
  return t;
}

// Reads decimal, octal with a leading 0, or hex with 0x, so 010 is 8. The caller guarantees a
// digit at line[i]; a sign is left to the expression parser.
Token LexNumber(std::string_view line, size_t& i, const SourcePos& pos)
{
  Token t;
  t.kind = Token::Kind::Number;
  t.pos = pos;
  size_t start = i;
  uint64_t value = 0;
  if (line[i] == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
    i += 2;
    size_t digits = 0;
    while (i < line.size() && HexDigit(line[i]) >= 0) {
      // Masking at each step keeps the low 32 bits however many digits follow: 0x100000001 becomes
      // 1.
      value = (value * 16 + static_cast<uint64_t>(HexDigit(line[i]))) & 0xFFFFFFFFu;
      ++i;
      ++digits;
    }
    if (digits == 0)
      throw CompileError(pos, "malformed number '" + std::string(line.substr(start, i - start)) + "'");
  } else {
    bool octal = line[i] == '0';
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
      int d = line[i] - '0';
      if (octal && d > 7)
        throw CompileError(pos, "malformed number");
      value = (value * (octal ? 8 : 10) + static_cast<uint64_t>(d)) & 0xFFFFFFFFu;
      ++i;
    }
  }
  // L and U may come in any number and order. Only L has an effect: it makes data statements store
  // the number as 32 bits.
  while (i < line.size() && (line[i] == 'L' || line[i] == 'l' || line[i] == 'U' || line[i] == 'u')) {
    if (line[i] == 'L' || line[i] == 'l')
      t.isLong = true;
    ++i;
  }
  // A number running straight into a letter or underscore is refused, not split in two; 12ab is
  // reported as '12a'.
  if (i < line.size() && IsIdentChar(line[i]))
    throw CompileError(pos, "malformed number '" + std::string(line.substr(start, i + 1 - start)) + "'");
  t.value = static_cast<uint32_t>(value);
  t.text = std::string(line.substr(start, i - start));
  return t;
}

// These are tried before the single characters; otherwise <= would come out as < and =.
constexpr const char* kTwoCharPuncts[] = {"==", "!=", "<=", ">=", "&&", "||", "<<", ">>"};
constexpr std::string_view kOneCharPuncts = ",|&+-~(){}!<>=*/^%";

}  // namespace

std::vector<Token> LexLine(std::string_view line, uint32_t codePage, const SourcePos& pos)
{
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    // This must precede the identifier test, which would take the L as a name. The quote has to
    // follow at once: L "x" gives an identifier and a narrow string.
    if ((c == 'L' || c == 'l') && i + 1 < line.size() && line[i + 1] == '"') {
      ++i;
      out.push_back(LexString(line, i, true, codePage, pos));
      continue;
    }
    if (c == '"') {
      out.push_back(LexString(line, i, false, codePage, pos));
      continue;
    }
    if (IsIdentStart(c)) {
      size_t start = i;
      while (i < line.size() && IsIdentChar(line[i]))
        ++i;
      Token t;
      t.kind = Token::Kind::Identifier;
      t.text = std::string(line.substr(start, i - start));
      t.pos = pos;
      out.push_back(std::move(t));
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      out.push_back(LexNumber(line, i, pos));
      continue;
    }
    Token t;
    t.kind = Token::Kind::Punct;
    t.pos = pos;
    bool two = false;
    if (i + 1 < line.size()) {
      for (const char* p : kTwoCharPuncts) {
        if (line[i] == p[0] && line[i + 1] == p[1]) {
          t.text = p;
          i += 2;
          two = true;
          break;
        }
      }
    }
    if (!two) {
      if (kOneCharPuncts.find(c) == std::string_view::npos) {
        // Control and non-ASCII bytes are shown as \xNN so that the message stays printable.
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        std::string shown = static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F
                                ? std::string(hex)
                                : std::string(1, c);
        throw CompileError(pos, "unexpected character '" + shown + "'");
      }
      t.text = std::string(1, c);
      ++i;
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::string StripComments(std::string_view line, bool& inComment)
{
  std::string out;
  size_t i = 0;
  // Starts false on each call, so an open string does not carry over to the next line as a block
  // comment does.
  bool inString = false;
  while (i < line.size()) {
    if (inComment) {
      if (line[i] == '*' && i + 1 < line.size() && line[i + 1] == '/') {
        inComment = false;
        out += ' ';
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    char c = line[i];
    if (inString) {
      out += c;
      // Quotes are paired as in LexString, where a backslash does not protect a quote either. Both
      // must agree, or a // inside a string could be cut off as a comment.
      if (c == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          out += '"';
          i += 2;
          continue;
        }
        inString = false;
      }
      ++i;
      continue;
    }
    if (c == '"') {
      inString = true;
      out += c;
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '/')
      break;
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
      inComment = true;
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace rcc
