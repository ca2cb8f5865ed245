/*
 * Connects the public MessageBoxScript calls and the message box code to one process-wide
 * ScriptBook, so answers queued by a test reach the next boxes in order and each box's record can
 * be read back. The book does the locking.
 */
#include "standin/MessageBoxScript.h"

#include "dialogs/MessageBoxScriptState.h"
#include "dialogs/ScriptBook.h"

namespace win::user {
namespace {

dialogs::ScriptBook<int, MessageBoxRequest>& TheScript()
{
  // Created on first use, and shared by the functions below.
  static dialogs::ScriptBook<int, MessageBoxRequest> script;
  return script;
}

}  // namespace

void MessageBoxScript::QueueAnswer(int id) { TheScript().Queue(id); }

size_t MessageBoxScript::PendingAnswers() { return TheScript().Pending(); }

std::vector<MessageBoxRequest> MessageBoxScript::Asked() { return TheScript().Asked(); }

void MessageBoxScript::Reset() { TheScript().Reset(); }

namespace dialogs {

size_t RecordMessageBox(const MessageBoxRequest& request) { return TheScript().Record(request); }

bool TakeScriptedAnswer(int& id) { return TheScript().Take(id); }

void UpdateMessageBox(size_t index, HWND box, bool open, int result, bool answerMissing)
{
  TheScript().Update(index, [&](MessageBoxRequest& r) {
    r.box = box;
    r.open = open;
    r.result = result;
    // Once set, the mark stays, while the other fields take the newest values.
    r.answerMissing = r.answerMissing || answerMissing;
  });
}

}  // namespace dialogs

}  // namespace win::user
