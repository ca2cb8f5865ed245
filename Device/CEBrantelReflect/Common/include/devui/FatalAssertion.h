// The handler behind every assertion of the instrument's toolkit and
// application: assertions stay on in the shipped program and never return.
#pragma once

// Expression text, source-file name and line of a failed assertion.
using FatalAssertionHandler = void (*)(const char* expression, const char* file, int line);

// Runs the handler in force; if that returns, the process ends with code 1.
[[noreturn]] void ReportFatalAssertion(const char* expression, const char* file, int line);

// Swaps the handler (null restores the default); returns the previous one.
// Tests install one that records the failure and throws.
FatalAssertionHandler SetFatalAssertionHandler(FatalAssertionHandler handler);

// The shipped behaviour: debugger break when one is attached, the text on
// the debugger output and in a stop box, then exit code 1.
[[noreturn]] void DefaultFatalAssertionHandler(const char* expression, const char* file, int line);

// Every unit names its source in kAssertSource.
#define FATAL_ASSERT(expr)                                  \
  do {                                                      \
    if (!(expr))                                            \
      ReportFatalAssertion(#expr, kAssertSource, __LINE__); \
  } while (false)
// The same with the expression text given as it is quoted in the program.
#define FATAL_ASSERT_TEXT(expr, text)                      \
  do {                                                     \
    if (!(expr))                                           \
      ReportFatalAssertion(text, kAssertSource, __LINE__); \
  } while (false)
