// The book a test script keeps for the dialogs it answers: answers queued
// in order, and a record of every dialog asked. Process-wide and locked, as
// dialogs on any thread take the answers.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace win::user::dialogs {

template <class Answer, class Request>
class ScriptBook {
public:
  void Queue(Answer answer)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  size_t Pending()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_.size();
  }
  std::vector<Request> Asked()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }
  void Reset()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.clear();
    asked_.clear();
  }
  // Records a dialog asked; returns its index among the records.
  size_t Record(const Request& request)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_.push_back(request);
    return asked_.size() - 1;
  }
  // The next queued answer, if there is one.
  bool Take(Answer& answer)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (answers_.empty())
      return false;
    answer = std::move(answers_.front());
    answers_.pop_front();
    return true;
  }
  // Changes a record; a Reset in between dropped it, and then nothing happens.
  template <class F>
  void Update(size_t index, F&& change)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < asked_.size())
      change(asked_[index]);
  }

private:
  std::mutex mutex_;
  std::deque<Answer> answers_;
  std::vector<Request> asked_;
};

}  // namespace win::user::dialogs
