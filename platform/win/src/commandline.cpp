// The process's command line (GetCommandLineW) and argument quoting.
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "process_internal.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/process.h"

namespace win {

std::u16string QuoteArgument(std::u16string_view argument)
{
  if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos)
    return std::u16string(argument);
  std::u16string out = u"\"";
  size_t slashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++slashes;
    } else if (c == u'"') {
      out.append(slashes + 1, u'\\');  // the backslashes doubled, then one for the quote
      slashes = 0;
    } else {
      slashes = 0;
    }
    out += c;
  }
  out.append(slashes, u'\\');  // before the closing quote
  out += u'"';
  return out;
}

}  // namespace win

namespace {

// The host arguments of this process, from the kernel's record of them.
std::vector<std::string> HostArguments()
{
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\0', at);
    if (end == std::string::npos)
      end = all.size();
    args.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return args;
}

std::u16string BuildCommandLine()
{
  std::vector<std::string> args = HostArguments();
  // A line handed down by the starter counts only when its arguments are
  // this process's (a program started behind the stand-in's back inherits it).
  if (const char* given = std::getenv(win::detail::kCommandLineVariable)) {
    std::u16string line = win::Utf8ToUtf16(given);
    std::vector<std::u16string> tokens = win::SplitCommandLine(line, true);
    bool same = !tokens.empty() && tokens.size() == std::max<size_t>(args.size(), 1);
    for (size_t i = 1; same && i < tokens.size(); ++i)
      same = tokens[i] == win::Utf8ToUtf16(args[i]);
    if (same)
      return line;
  }
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string program = n > 0 ? std::string(exe, static_cast<size_t>(n)) : (args.empty() ? "" : args[0]);
  std::u16string line = u"\"" + win::ToWindowsPath(program) + u"\"";
  for (size_t i = 1; i < args.size(); ++i)
    line += u" " + win::QuoteArgument(win::Utf8ToUtf16(args[i]));
  return line;
}

struct CommandLines {
  std::u16string wide;
  std::string ansi;
};

CommandLines& Lines()
{
  static CommandLines* lines = [] {
    auto* l = new CommandLines;  // lives as long as the process
    l->wide = BuildCommandLine();
    l->ansi = win::WideToMultiByte(CP_ACP, l->wide);
    return l;
  }();
  return *lines;
}

}  // namespace

extern "C" LPWSTR WINAPI GetCommandLineW(void) { return Lines().wide.data(); }

extern "C" LPSTR WINAPI GetCommandLineA(void) { return Lines().ansi.data(); }
