// The boxes through which the trace list and the trace information dialog
// talk to the user: a yes/no question from the string table, a message with
// a caption, a value entry, the choice of an analysis threshold and a text
// typed on the on-screen keyboard. They run the toolkit's modal boxes;
// tests put their own answers in place.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct TraceEditPrompts {
  std::function<bool(UINT questionId)> askYesNo;
  std::function<void(const CString& text, const CString& caption)> showMessage;
  // The entered value, none when cancelled.
  std::function<std::optional<double>(const CString& prompt, double value, int8_t digits, double minimum,
                                      double maximum)>
      changeValue;
  // The index of the chosen line, none when cancelled.
  std::function<std::optional<int>(const std::vector<CString>& lines)> chooseLine;
  // The accepted text, none when cancelled.
  std::function<std::optional<CString>(const CString& caption, const CString& text)> editText;
};

TraceEditPrompts& GetTraceEditPrompts();
// Back to the toolkit's boxes.
void ResetTraceEditPrompts();
