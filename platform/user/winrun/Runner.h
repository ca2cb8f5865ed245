// Acts out the steps of a script against the running program (see the
// README for the steps). Every step that gives input waits until the
// program is idle again, so the next step sees what it caused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Program.h"
#include "Script.h"

namespace winrun {

struct RunOptions {
  std::filesystem::path out;       // shots and the failure picture
  std::filesystem::path shellLog;  // documents the program opened
  long long timeoutMs = 10000;     // of waits without timeout=
  bool virtualClock = false;       // waits count the program's clock
  long long timeScale = 1;         // every wait's time-out multiplied (slow builds)
};

// A window as the program describes it (screen rectangle).
struct WindowInfo {
  std::string handle;
  std::string cls;
  std::string caption;
  long long id = 0;
  bool visible = false;
  bool enabled = false;
  int left = 0, top = 0, right = 0, bottom = 0;
};

class Runner {
public:
  Runner(Program& program, RunOptions options);
  // Runs the steps; false at the first that fails (Error() says why, and the
  // screen is saved as failure.png in the output folder).
  bool Run(const std::vector<Step>& steps);
  const std::string& Error() const { return error_; }

private:
  bool Do(const Step& step);
  bool Fail(const std::string& what);
  bool Ask(const std::vector<std::string>& request, win::user::runner::Reply& reply);
  bool Ask(const std::vector<std::string>& request);
  // For an input that may end the program (a key, click, answer or close
  // that quits it): the program acts on it before its answer is written, so
  // an end after the request went out is what the input did.
  bool AskInput(const std::vector<std::string>& request);
  // For the rest of an input whose first part may have ended the program.
  bool AskRest(const std::vector<std::string>& request);

  // Waits until the condition holds; with a virtual clock the program's
  // time moves on while it is idle, and the time-out counts that time.
  // realClock: the time-out counts real time even with a virtual clock (the
  // end of a program is work, not waiting); its time still moves on while it
  // is idle, since its end may wait for a timer or for a worker's sleep.
  bool WaitFor(const std::function<bool()>& condition, long long timeoutMs, const std::string& what,
               bool realClock = false);
  // The program's time moved on by at most limitMs while it is idle (to its
  // next timer or worker's wake); the time that passed, 0 when none did.
  // blocked: also while it is not idle but none of its threads runs.
  long long PassIdleTime(long long limitMs, bool blocked = false);
  // Until the program is idle and stays so, nothing of it running, for a
  // while: work it put off by a short timer (the idle updates) is done.
  bool Settle();
  // Until the program waits for input, before input is given: a window just
  // shown is activated and focused by then (input that finds no active
  // window is lost, as on the system).
  bool ReadyForInput();
  // stamp: what the program's threads had run by then (equal stamps of two
  // idle looks: nothing ran in between).
  bool Idle(std::string* stamp = nullptr);
  long long TimeoutOf(const Step& step) const;

  std::vector<WindowInfo> TopWindows();
  std::vector<WindowInfo> ChildrenOf(const WindowInfo& w);
  std::optional<WindowInfo> MatchTop(const Step& step);
  std::optional<WindowInfo> MatchControl(const Step& step, const WindowInfo& in);
  // The screen point a click or drop aims at; false with the error set.
  bool TargetPoint(const Step& step, int& x, int& y);
  std::string DescribeWindows();

  bool WaitStep(const Step& step);
  bool KeyStep(const Step& step);
  bool HoldKey(uint8_t key, long long hold);
  bool TypeStep(const Step& step);
  bool ClickStep(const Step& step);
  bool AnswerStep(const Step& step);
  bool ExpectStep(const Step& step);
  bool ShotStep(const Step& step);
  bool DropStep(const Step& step);
  bool SleepStep(const Step& step);
  // The program's time moves on by ms (real time without the virtual clock).
  bool PassTime(long long ms);
  bool CloseStep(const Step& step);
  bool QuitStep(const Step& step);

  Program& program_;
  RunOptions options_;
  std::string error_;
  size_t boxesSeen_ = 0;
};

}  // namespace winrun
