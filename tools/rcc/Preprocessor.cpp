/*
 * Turns a script and the files it includes into one flat token list, with macros replaced and
 * inactive branches dropped. ProcessFile reads line by line: a line starting with # goes to
 * Directive, and other active lines are lexed and expanded into out_. Directive calls ProcessFile
 * again for an include, so the included tokens land exactly where the directive stood. The macro
 * table is shared by all files and outlives a run, so Define must come before Run to have an
 * effect, while open conditionals, comment state and code page belong to a single file.
 */
#include "Preprocessor.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "BuiltinSymbols.h"
#include "CodePage.h"
#include "Expression.h"
#include "Lexer.h"

namespace rcc {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxIncludeDepth = 32;
// Limits the recursion of AppendExpanded; a long chain of distinct macros would otherwise use up
// the stack.
constexpr int kMaxExpansionDepth = 64;

std::string Trim(std::string_view s)
{
  size_t b = 0;
  size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
    ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
    --e;
  return std::string(s.substr(b, e - b));
}

bool IsIdentifier(const std::string& s)
{
  // The cast to unsigned char matters: isalpha is undefined for negative values, which bytes above
  // 0x7F become where char is signed.
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
    return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
      return false;
  return true;
}

// Splits "name rest" at the first character that cannot be in a name.
std::pair<std::string, std::string> SplitWord(const std::string& s)
{
  size_t i = 0;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
    ++i;
  // No space is needed between the parts: "include<a.h>" gives "include" and "<a.h>". If the text
  // starts with another character, the word is empty.
  return {s.substr(0, i), Trim(std::string_view(s).substr(i))};
}

}  // namespace

Preprocessor::Preprocessor(std::vector<fs::path> includeDirs) : includeDirs_(std::move(includeDirs))
{
  // Built-in symbols become ordinary macros before anything else is defined, so -D or #define can
  // replace them and #undef can remove them. The table ends at a null name.
  for (const BuiltinSymbol* s = BuiltinSymbols(); s->name; ++s) {
    Token t;
    t.kind = Token::Kind::Number;
    t.value = static_cast<uint32_t>(s->value);
    t.text = std::to_string(s->value);
    macros_[s->name] = {t};
  }
}

void Preprocessor::Define(const std::string& name, const std::string& value)
{
  if (!IsIdentifier(name))
    throw CompileError(SourcePos{}, "bad macro name '" + name + "' in -D");
  macros_[name] = LexLine(value, kCodePageUtf8, SourcePos{});
}

std::vector<Token> Preprocessor::Run(const fs::path& script)
{
  out_.clear();
  ProcessFile(script, SourcePos{}, 0);
  // Moving leaves out_ unspecified, which is why Run clears it first. Macros and the file list are
  // kept from one run to the next.
  return std::move(out_);
}

// Returns an empty path when nothing is found. A quoted name is tried beside the including file
// first, then in the include directories in order; the error_code overload makes a file system
// error count as not found instead of throwing.
fs::path Preprocessor::FindInclude(const std::string& name, bool quoted, const fs::path& from) const
{
  fs::path p(name);
  std::error_code ec;
  if (p.is_absolute())
    return fs::is_regular_file(p, ec) ? p : fs::path();
  if (quoted) {
    fs::path candidate = from.parent_path() / p;
    if (fs::is_regular_file(candidate, ec))
      return candidate;
  }
  for (const fs::path& dir : includeDirs_) {
    fs::path candidate = dir / p;
    if (fs::is_regular_file(candidate, ec))
      return candidate;
  }
  return {};
}

void Preprocessor::ProcessFile(const fs::path& file, const SourcePos& from, int depth)
{
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw CompileError(from, "cannot open '" + file.string() + "'");
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  // Recorded only once the file has opened; a file included twice is listed twice.
  files_.push_back(file);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text.erase(0, 3);

  SourcePos pos;
  // Tokens copy their position, so they share one file name string instead of each holding its
  // own.
  pos.file = std::make_shared<const std::string>(file.string());
  uint32_t codePage = kCodePageUtf8;
  // Local to this call, so an #if must be closed in the file that opened it.
  std::vector<Conditional> conds;
  bool inComment = false;
  SourcePos commentStart;

  size_t i = 0;
  int lineNo = 0;
  while (i < text.size()) {
    // One logical line: physical lines joined where one ends in a backslash.
    std::string line;
    int firstLine = lineNo + 1;
    for (;;) {
      size_t nl = text.find('\n', i);
      std::string physical = text.substr(i, nl == std::string::npos ? std::string::npos : nl - i);
      i = nl == std::string::npos ? text.size() : nl + 1;
      ++lineNo;
      if (!physical.empty() && physical.back() == '\r')
        physical.pop_back();
      // A backslash on the very last line has nothing to join and stays in the text.
      if (!physical.empty() && physical.back() == '\\' && i < text.size()) {
        physical.pop_back();
        line += physical;
        continue;
      }
      line += physical;
      break;
    }
    pos.line = firstLine;
    if (!inComment)
      commentStart = pos;
    // Runs on inactive lines too, because a comment opened there may hide a later #endif.
    std::string clean = StripComments(line, inComment);
    std::string trimmed = Trim(clean);
    bool active = conds.empty() || conds.back().active;
    if (!trimmed.empty() && trimmed[0] == '#') {
      Directive(Trim(std::string_view(trimmed).substr(1)), pos, file, codePage, conds, depth);
      continue;
    }
    if (!active || trimmed.empty())
      continue;
    std::vector<Token> tokens = LexLine(clean, codePage, pos);
    // AppendExpanded removes each name it adds, so the set is empty again before the next token.
    std::set<std::string> expanding;
    for (const Token& t : tokens)
      AppendExpanded(t, out_, expanding, 0);
  }
  if (inComment)
    throw CompileError(commentStart, "unterminated comment");
  if (!conds.empty())
    throw CompileError(conds.back().pos, "unterminated #if");
}

void Preprocessor::Directive(const std::string& text, const SourcePos& pos, const fs::path& file, uint32_t& codePage,
                             std::vector<Conditional>& conds, int depth)
{
  auto [name, rest] = SplitWord(text);
  bool active = conds.empty() || conds.back().active;

  if (name == "ifdef" || name == "ifndef" || name == "if") {
    bool value = false;
    if (active) {
      if (name == "if") {
        value = EvaluateCondition(LexLine(rest, codePage, pos), pos);
      } else {
        auto [macro, tail] = SplitWord(rest);
        if (macro.empty())
          throw CompileError(pos, "#" + name + " needs a name");
        value = macros_.count(macro) != 0;
        if (name == "ifndef")
          value = !value;
      }
    }
    // Pushed even inside skipped text, so that the matching #endif pops the right entry. There
    // parentActive is false, which keeps every later branch off as well.
    conds.push_back({active, active && value, active && value, false, pos});
    return;
  }
  if (name == "elif") {
    if (conds.empty() || conds.back().seenElse)
      throw CompileError(pos, "#elif without #if");
    Conditional& c = conds.back();
    // The condition is evaluated only if it can matter. For #if 0, #elif 1, #elif X, the second
    // branch sets anyTaken, so X is never evaluated and cannot raise an error.
    bool value = c.parentActive && !c.anyTaken && EvaluateCondition(LexLine(rest, codePage, pos), pos);
    c.active = value;
    c.anyTaken = c.anyTaken || value;
    return;
  }
  if (name == "else") {
    if (conds.empty() || conds.back().seenElse)
      throw CompileError(pos, "#else without #if");
    Conditional& c = conds.back();
    c.seenElse = true;
    c.active = c.parentActive && !c.anyTaken;
    c.anyTaken = true;
    return;
  }
  if (name == "endif") {
    if (conds.empty())
      throw CompileError(pos, "#endif without #if");
    conds.pop_back();
    return;
  }
  // The conditionals above must be tracked in skipped text; everything below, unknown directives
  // and #error included, is ignored there.
  if (!active)
    return;

  if (name == "include") {
    if (depth >= kMaxIncludeDepth)
      throw CompileError(pos, "#include nested too deeply");
    char close = rest.empty() ? 0 : rest[0] == '"' ? '"' : rest[0] == '<' ? '>' : 0;
    // The search starts at 1 so that an opening quote is not taken for the closing one.
    size_t end = close ? rest.find(close, 1) : std::string::npos;
    if (!close || end == std::string::npos)
      throw CompileError(pos, "#include expects \"file\" or <file>");
    std::string target = rest.substr(1, end - 1);
    for (char& c : target)
      if (c == '\\')
        c = '/';
    fs::path found = FindInclude(target, close == '"', file);
    if (found.empty()) {
      // Reached only after the search failed, so a real file on disk wins. A missing system header
      // is skipped silently, judged by its last path component alone.
      if (IsSystemHeader(fs::path(target).filename().string().c_str()))
        return;
      throw CompileError(pos, "cannot open include file '" + target + "'");
    }
    ProcessFile(found, pos, depth + 1);
    return;
  }
  if (name == "define") {
    auto [macro, body] = SplitWord(rest);
    if (macro.empty() || !IsIdentifier(macro))
      throw CompileError(pos, "#define needs a name");
    // Only a parenthesis touching the name means arguments: "A(1)" is rejected, while "A (1)"
    // defines A as (1).
    if (rest.size() > macro.size() && rest[macro.size()] == '(')
      throw CompileError(pos, "macros with arguments are not supported ('" + macro + "')");
    // The body is stored unexpanded, so names in it take the value they have where the macro is
    // used. A second #define replaces the first.
    macros_[macro] = LexLine(body, codePage, pos);
    return;
  }
  if (name == "undef") {
    auto [macro, tail] = SplitWord(rest);
    if (macro.empty())
      throw CompileError(pos, "#undef needs a name");
    macros_.erase(macro);
    return;
  }
  if (name == "pragma") {
    auto [what, args] = SplitWord(rest);
    if (what != "code_page")
      return;  // other pragmas mean nothing to resources
    std::string inner = Trim(args);
    if (inner.size() < 2 || inner.front() != '(' || inner.back() != ')')
      throw CompileError(pos, "#pragma code_page expects (number)");
    inner = Trim(std::string_view(inner).substr(1, inner.size() - 2));
    char* endp = nullptr;
    unsigned long page = std::strtoul(inner.c_str(), &endp, 10);
    // The empty check is needed because strtoul on an empty string also leaves endp at the
    // terminator.
    if (inner.empty() || *endp != 0 || !IsSupportedCodePage(static_cast<uint32_t>(page)))
      throw CompileError(pos, "unsupported code page '" + inner + "' (65001 and 1251 are)");
    codePage = static_cast<uint32_t>(page);
    return;
  }
  if (name == "error")
    throw CompileError(pos, "#error " + rest);
  if (name.empty() && rest.empty())
    return;  // a lone '#'
  throw CompileError(pos, "unknown directive '#" + name + "'");
}

void Preprocessor::AppendExpanded(const Token& t, std::vector<Token>& out, std::set<std::string>& active,
                                  int depth) const
{
  // A name already being expanded is output as it stands, which ends cycles: with A defined as B
  // and B as A, A becomes B, then A again, and stops.
  if (t.kind != Token::Kind::Identifier || active.count(t.text)) {
    out.push_back(t);
    return;
  }
  auto it = macros_.find(t.text);
  if (it == macros_.end()) {
    out.push_back(t);
    return;
  }
  if (depth >= kMaxExpansionDepth)
    throw CompileError(t.pos, "macro '" + t.text + "' expands too deeply");
  active.insert(t.text);
  for (Token body : it->second) {
    // Tokens from a macro body take the position of its use, so errors point at the script line
    // rather than the #define.
    body.pos = t.pos;
    AppendExpanded(body, out, active, depth + 1);
  }
  // Removed afterwards so that the same macro can expand again later in the line; only nested use
  // is blocked.
  active.erase(t.text);
}

bool Preprocessor::EvaluateCondition(std::vector<Token> tokens, const SourcePos& pos) const
{
  // defined X and defined(X) first, before X itself is expanded.
  std::vector<Token> resolved;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].IsIdent() && tokens[i].text == "defined") {
      size_t j = i + 1;
      bool paren = j < tokens.size() && tokens[j].IsPunct("(");
      if (paren)
        ++j;
      if (j >= tokens.size() || !tokens[j].IsIdent())
        throw CompileError(pos, "'defined' needs a name");
      Token n;
      n.kind = Token::Kind::Number;
      n.value = macros_.count(tokens[j].text) ? 1 : 0;
      n.pos = pos;
      if (paren) {
        ++j;
        if (j >= tokens.size() || !tokens[j].IsPunct(")"))
          throw CompileError(pos, "expected ')' after 'defined('");
      }
      resolved.push_back(n);
      // Leaves i on the name or the closing parenthesis, and the loop's increment then steps past
      // it.
      i = j;
      continue;
    }
    resolved.push_back(tokens[i]);
  }
  std::vector<Token> expanded;
  std::set<std::string> active;
  for (const Token& t : resolved)
    AppendExpanded(t, expanded, active, 0);
  if (expanded.empty())
    throw CompileError(pos, "#if with no expression");
  size_t at = 0;
  // Names that are no macro count as 0, as in C.
  Expression e(expanded, at, [](const Token&, uint32_t& v) {
    v = 0;
    return true;
  });
  ExprValue v = e.Parse();
  // The parser stops after one complete expression, so "1 2" leaves a token over and is rejected
  // here.
  if (at != expanded.size())
    throw CompileError(pos, "junk after #if expression");
  return v.value != 0;
}

}  // namespace rcc
