// The report screen library keeps one caption library for the whole process
// and neither guards it nor its pages against two threads. Every report
// preview holds this lock from construction to destruction, so a printing
// job and the wizard's preview take turns instead of loading and unloading
// the library under each other. A thread that already holds it passes
// straight on (a second preview of one thread then fails as the library
// says). The main thread waits serving synchronised calls and sent
// messages, so a worker that hands something over meanwhile does not hang.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class TReportScreenLock {
public:
  TReportScreenLock();
  ~TReportScreenLock();
  TReportScreenLock(const TReportScreenLock&) = delete;
  TReportScreenLock& operator=(const TReportScreenLock&) = delete;

  // Whether some preview of any thread holds the lock now.
  static bool Held();

private:
  bool nested_ = false;
};
