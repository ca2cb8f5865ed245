// Answers message boxes for tests. A box is a real modal dialog (see
// MessageBoxW in win/userctl.h); with an answer queued, the box presses that
// button itself once it is shown, through the same path a click takes, so
// its modal loop and the owner's disabling run as they do for a person. A
// box with no answer queued waits for input (injected or from the
// presenter). Process-wide: boxes on any thread take the answers in order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "win/user.h"

namespace win::user {

struct MessageBoxRequest {
  HWND owner = nullptr;
  HWND box = nullptr;  // the box's window while it is shown
  std::u16string caption;
  std::u16string text;
  UINT type = 0;
  // What MessageBox returned (0 while the box is still open).
  int result = 0;
  bool open = true;
  // A queued answer whose button the box did not have: the box then ends
  // with 0, as a failed MessageBox does.
  bool answerMissing = false;
};

class MessageBoxScript {
public:
  // The next box answers with `id` (IDOK, IDCANCEL, IDYES, IDNO, ...).
  static void QueueAnswer(int id);
  static size_t PendingAnswers();
  // Every box asked since the last Reset, oldest first.
  static std::vector<MessageBoxRequest> Asked();
  // Forgets the answers still queued and the boxes asked.
  static void Reset();
};

}  // namespace win::user
