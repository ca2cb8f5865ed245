/*
 * Gives a program that gets its arguments as one UTF-16 string the same command line reading as a
 * tool with argv. The string is split and turned into UTF-8 words, pointers to them form the argv,
 * and ToolCommandLine reads that; EndWhenAnswered then exits the process if an answer was printed.
 */
#include "toolcli/WindowedCommandLine.h"

#include <cstdio>
#include <cstdlib>

#include "standin/text.h"
#include "win/process.h"

namespace toolcli {

namespace {

std::vector<std::string> Words(const char* program, const char16_t* arguments)
{
  // The name fills index 0, which ToolCommandLine skips.
  std::vector<std::string> words{program};
  for (const std::u16string& word : win::SplitCommandLine(arguments ? arguments : u"", false))
    words.push_back(win::Utf16ToUtf8(word));
  return words;
}

// The pointers hold only while words is neither resized nor its strings reassigned.
std::vector<char*> Pointers(std::vector<std::string>& words)
{
  std::vector<char*> out;
  for (std::string& word : words)
    out.push_back(word.data());
  return out;
}

}  // namespace

WindowedCommandLine::WindowedCommandLine(const ToolInfo& info, const char16_t* arguments)
    : words_(Words(info.name, arguments)),
      argv_(Pointers(words_)),
      line_(info, static_cast<int>(argv_.size()), argv_.data())
{}

void WindowedCommandLine::EndWhenAnswered()
{
  if (const auto done = line_.Done()) {
    std::fflush(stdout);
    std::exit(*done);
  }
}

void EndWhenAnswered(const ToolInfo& info, const char16_t* arguments)
{
  WindowedCommandLine(info, arguments).EndWhenAnswered();
}

}  // namespace toolcli
