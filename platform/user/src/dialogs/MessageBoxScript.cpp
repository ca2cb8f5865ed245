#include "win/MessageBoxScript.h"

#include <deque>
#include <mutex>

#include "dialogs/MessageBoxScriptState.h"

namespace win::user {
namespace {

struct Script {
  std::mutex mutex;
  std::deque<int> answers;
  std::vector<MessageBoxRequest> asked;
};

Script& TheScript()
{
  static Script script;
  return script;
}

}  // namespace

void MessageBoxScript::QueueAnswer(int id)
{
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.answers.push_back(id);
}

size_t MessageBoxScript::PendingAnswers()
{
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.answers.size();
}

std::vector<MessageBoxRequest> MessageBoxScript::Asked()
{
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.asked;
}

void MessageBoxScript::Reset()
{
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.answers.clear();
  s.asked.clear();
}

namespace dialogs {

size_t RecordMessageBox(const MessageBoxRequest& request)
{
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.asked.push_back(request);
  return s.asked.size() - 1;
}

bool TakeScriptedAnswer(int& id)
{
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.answers.empty()) return false;
  id = s.answers.front();
  s.answers.pop_front();
  return true;
}

void UpdateMessageBox(size_t index, HWND box, bool open, int result, bool answerMissing)
{
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A Reset in between drops the record.
  if (index >= s.asked.size()) return;
  MessageBoxRequest& r = s.asked[index];
  r.box = box;
  r.open = open;
  r.result = result;
  r.answerMissing = r.answerMissing || answerMissing;
}

}  // namespace dialogs

}  // namespace win::user
