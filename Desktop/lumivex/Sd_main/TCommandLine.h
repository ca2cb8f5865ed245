// A command line split into its arguments one at a time, as a narrow
// (system ANSI) copy and a UTF-16 copy with cursors of their own. Splitting
// writes terminators into the copies, so each can be walked once.
#pragma once

#include <vector>

class TCommandLine {
public:
  explicit TCommandLine(const char* text);
  explicit TCommandLine(const char16_t* text);
  TCommandLine(const TCommandLine&) = delete;
  TCommandLine& operator=(const TCommandLine&) = delete;

  // The next argument, a quoted one with its quotes; null at the end.
  char* NextArg();
  char16_t* NextArgW();

private:
  std::vector<char> narrow_;
  std::vector<char16_t> wide_;
  char* narrowCursor_;
  char16_t* wideCursor_;
};
