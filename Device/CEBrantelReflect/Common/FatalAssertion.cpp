/*
 * Reports a failed assertion and ends the process. ReportFatalAssertion first calls the installed
 * handler, if there is one, and then the default one, which shows the text in a message box and
 * exits. A handler that simply returns therefore doesn't keep the program alive.
 */
#include "devui/FatalAssertion.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "win/codepage.h"
#include "win/debugapi.h"
#include "win/user.h"
#include "win/userctl.h"

namespace {

std::atomic<FatalAssertionHandler> handler{nullptr};

// Null pointers become empty strings, so a report with missing details still gets through.
std::string FailureText(const char* expression, const char* file, int line)
{
  std::string text = expression ? expression : "";
  text += "\nFile: ";
  text += file ? file : "";
  text += "\nLine: ";
  text += std::to_string(line);
  text += "\nApplication will be closed";
  return text;
}

}  // namespace

void DefaultFatalAssertionHandler(const char* expression, const char* file, int line)
{
  // A break without a debugger would end the process before the box.
  if (IsDebuggerPresent())
    DebugBreak();
  const std::string narrow = FailureText(expression, file, line);
  const std::u16string wide = win::MultiByteToWide(CP_ACP, narrow);
  OutputDebugStringW(wide.c_str());
  MessageBoxW(GetForegroundWindow(), wide.c_str(), u"Unrecoverable error", MB_ICONERROR);
  std::exit(1);
}

// Returns the previous handler, so a caller can put it back later; null removes the current one.
FatalAssertionHandler SetFatalAssertionHandler(FatalAssertionHandler newHandler)
{
  return handler.exchange(newHandler);
}

void ReportFatalAssertion(const char* expression, const char* file, int line)
{
  FatalAssertionHandler current = handler.load();
  if (current != nullptr)
    current(expression, file, line);
  DefaultFatalAssertionHandler(expression, file, line);
}
