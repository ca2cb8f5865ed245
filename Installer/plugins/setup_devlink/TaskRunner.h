// The one worker that runs the queued steps in order, and what the steps
// share: the connection marker, the stop and retry flags and the progress
// bar of the running step. The queue is the worker's while it runs: a new
// run is refused until it has ended, and the queue is emptied only after
// the worker has been stopped and has ended.
#pragma once

#include <atomic>
#include <thread>

#include "InstallTask.h"

class TaskRunner {
public:
  ~TaskRunner();

  void Queue(std::unique_ptr<InstallTask> task);
  // False (nothing started) while a run goes on.
  bool Start();
  bool Running() const { return running_.load(); }
  // Ends the run: the stop flag ends its waits; waits for the worker while
  // serving the messages the worker sends to the caller's windows.
  void StopAndWait();
  // Frees every queued record (never while the worker runs).
  void Clear();
  size_t Size() const { return queue_.size(); }

  std::atomic<bool> connected{false};
  // Counts the connections made, so that what is checked once per
  // connection is checked again after a reconnection.
  std::atomic<int> connection{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> retry{false};
  std::atomic<HWND> progressBar{nullptr};
  // Called when a run ends, to empty what the steps collected (the copy list).
  std::function<void()> onRunEnd;

private:
  void Run();
  void Join();

  TaskQueue queue_;
  std::thread worker_;
  std::atomic<bool> running_{false};
};
