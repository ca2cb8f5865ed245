// The command line of a program with windows (the text after the program's
// name that wWinMain receives), read as ToolCommandLine reads a tool's: a
// program checks Line().Done() before any window opens.
#pragma once

#include <string>
#include <vector>

#include "toolcli/ToolCommandLine.h"

namespace toolcli {

class WindowedCommandLine {
public:
  WindowedCommandLine(const ToolInfo& info, const char16_t* arguments);

  ToolCommandLine& Line() { return line_; }
  // Ends the process when the line was answered (help, version, wrong).
  void EndWhenAnswered();

private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
  ToolCommandLine line_;
};

// For a program that takes nothing on its command line or reads it itself:
// answers --help, --version and a wrong command line and ends the process
// then; returns when the program is to run.
void EndWhenAnswered(const ToolInfo& info, const char16_t* arguments);

}  // namespace toolcli
