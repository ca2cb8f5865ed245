// The message box's side of standin/MessageBoxScript.h.
#pragma once

#include <cstddef>

#include "standin/MessageBoxScript.h"

namespace win::user::dialogs {

// Records a box being asked; returns its index among the records.
size_t RecordMessageBox(const MessageBoxRequest& request);
// The next queued answer, if there is one.
bool TakeScriptedAnswer(int& id);
void UpdateMessageBox(size_t index, HWND box, bool open, int result, bool answerMissing);

}  // namespace win::user::dialogs
