// The program winrun runs: started with the machine's environment and one
// end of a socket pair (WIN_RUN_FD), asked through it, and stopped.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/RunProtocol.h"

namespace winrun {

class Program {
public:
  // Starts the program (host path) in its own folder with its arguments and
  // these variables added to winrun's environment (NAME=value; a bare NAME
  // removes one).
  Program(const std::string& path, const std::vector<std::string>& arguments,
          const std::vector<std::string>& environment);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return pid_ > 0; }
  const std::string& StartError() const { return startError_; }

  // Waits for the program's window system to answer (it connects when it
  // starts); false after the time-out or when the program ended first.
  bool Connect(long long timeoutMs, std::string& error);
  // One request; false when the program is gone (the reply is an error).
  bool Ask(const std::vector<std::string>& request, win::user::runner::Reply& reply);
  // Ends a running program at once.
  void Kill();
  // True once the program ended; its exit code (128 + signal for a signal).
  bool Exited();
  int ExitCode() const { return exitCode_; }
  // The signal that ended the program by itself (a crash), 0 for an exit
  // or an end by Kill.
  int CrashSignal() const { return crashSignal_; }

private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::unique_ptr<win::user::runner::LineReader> reader_;
  std::string startError_;
  bool exited_ = false;
  int exitCode_ = 0;
  int crashSignal_ = 0;
};

}  // namespace winrun
