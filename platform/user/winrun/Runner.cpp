/*
 * Acts out parsed script steps against a running program by sending it lists of words and reading
 * back replies. Run passes steps one by one to Do, which picks a handler by verb. Handlers look up
 * their window or control afresh from the program's current list, send the input, and then mostly
 * let the program settle. Waits for a condition go through WaitFor, which polls and counts either
 * real time or the program's virtual clock. A failure travels back as false with its reason in
 * error_, and Run puts the script line in front of it. Between steps the runner also remembers how
 * far it has matched the program's message boxes.
 */
#include "Runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "KeyNames.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/user.h"
#include "win/userctl.h"

namespace winrun {

namespace runner = win::user::runner;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A wait on the virtual clock still ends after this much real time.
constexpr long long kRealGuardMs = 120000;
// Real time slept between two looks at the program, so a change can go unnoticed for about this
// long.
constexpr long long kPollMs = 3;
// Idle and standing still this long is settled. Longer than the short
// timers programs put work off with, far shorter than a caret's blink.
constexpr long long kStillMs = 30;
// A held key repeats as a keyboard at its default settings does: the first
// repeat after half a second, then about thirty a second.
constexpr long long kRepeatDelayMs = 500;
constexpr long long kRepeatIntervalMs = 33;
// A program whose short timers never leave it still for that long (an
// animation) is settled once idle for this long after it first was.
constexpr long long kStillGiveUpMs = 1000;

// Uses the steady clock, so setting the system's time cannot stretch or cut a time-out. Fractions
// of a millisecond are dropped.
long long MsSince(Clock::time_point start)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Reads one record of a window list by position, so the order of the ten fields must match what
// the program sends. A shorter record gives a default WindowInfo, which is not visible and so is
// passed over by MatchTop and MatchControl.
WindowInfo ToInfo(const std::vector<std::string>& r)
{
  WindowInfo w;
  if (r.size() < 10)
    return w;
  w.handle = r[0];
  w.cls = r[1];
  w.caption = r[2];
  w.id = std::atoll(r[3].c_str());
  w.visible = r[4] == "1";
  w.enabled = r[5] == "1";
  w.left = std::atoi(r[6].c_str());
  w.top = std::atoi(r[7].c_str());
  w.right = std::atoi(r[8].c_str());
  w.bottom = std::atoi(r[9].c_str());
  return w;
}

std::string Lower(std::string s)
{
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes of
  // non-ASCII text can be as plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// A caption as shown: without the '&' that marks an access key.
std::string Shown(const std::string& caption)
{
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    // The character after '&' is copied unexamined, so "Save && E&xit" becomes "Save & Exit". A
    // '&' at the very end has nothing to mark and stays.
    if (caption[i] == '&' && i + 1 < caption.size()) {
      out += caption[++i];
      continue;
    }
    out += caption[i];
  }
  return out;
}

// name=value holds when the text is the value, name~value when it holds it.
bool Matches(const Word* option, const std::string& text)
{
  // An option the step does not give sets no condition.
  if (!option)
    return true;
  if (option->op == '~')
    return text.find(option->value) != std::string::npos;
  return text == option->value;
}

struct IdName {
  const char* name;
  int id;
};

// The names must be in lower case, since ControlId lowers only the script's text before comparing.
constexpr IdName kIds[] = {
    {"idok", IDOK},       {"idcancel", IDCANCEL}, {"idyes", IDYES},       {"idno", IDNO},
    {"idabort", IDABORT}, {"idretry", IDRETRY},   {"idignore", IDIGNORE}, {"idclose", IDCLOSE},
};

std::optional<long long> ControlId(const std::string& text)
{
  for (const auto& n : kIds)
    if (Lower(text) == n.name)
      return n.id;
  char* end = nullptr;
  // Base 0 lets the prefix choose: "0x10" is 16, "010" is 8 and "10" is 10.
  long long v = std::strtoll(text.c_str(), &end, 0);
  // Both tests are needed: the first refuses text without a number at its start, the second
  // refuses leftovers as in "12a".
  if (end != text.c_str() && *end == 0)
    return v;
  return std::nullopt;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Decides whether a step means a child of the matched window or the window itself. min-height=
// only narrows a search and does not count as naming a control.
bool NamesControl(const Step& step)
{
  return step.Option("control") || step.Option("control-class") || step.Option("text");
}

std::string ReadFile(const fs::path& p)
{
  // Binary mode keeps line ends as they are, so equals= compares them too. A file that cannot be
  // opened reads as empty.
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

// The program is held by reference and must outlive the runner; the options are the runner's own
// copy.
Runner::Runner(Program& program, RunOptions options) : program_(program), options_(std::move(options)) {}

bool Runner::Run(const std::vector<Step>& steps)
{
  for (const Step& step : steps) {
    std::printf("winrun: %d: %s\n", step.line, step.text.c_str());
    // Flushed so that the step is on show before it starts, since it may wait for a long time.
    std::fflush(stdout);
    if (!Do(step)) {
      // Handlers leave only the bare reason in error_; the line number and the step's text are
      // added here, once.
      error_ = "line " + std::to_string(step.line) + ": " + step.text + ": " + error_;
      return false;
    }
  }
  if (!program_.Exited()) {
    // Fail receives error_ itself. Its first assignment then changes nothing, and the picture's
    // path and the window list are appended to this text.
    error_ = "the script ended while the program still runs (end it with quit or wait exit)";
    Fail(error_);
    return false;
  }
  // A crash on the way out (freeing its windows, its statics) is no end the
  // steps can see: a wait for the end passes all the same.
  if (int crash = program_.CrashSignal()) {
    error_ = "the program was ended by signal " + std::to_string(crash) + " (" + strsignal(crash) + ")";
    return false;
  }
  return true;
}

bool Runner::Do(const Step& step)
{
  const std::string& v = step.verb;
  // These verbs need a program that is already waiting for input. The others start at once, and
  // the waits among them do their own polling.
  if ((v == "key" || v == "type" || v == "click" || v == "drop") && !ReadyForInput())
    return false;
  if (v == "wait")
    return WaitStep(step);
  if (v == "key")
    return KeyStep(step);
  if (v == "type")
    return TypeStep(step);
  if (v == "click")
    return ClickStep(step);
  if (v == "answer")
    return AnswerStep(step);
  if (v == "expect")
    return ExpectStep(step);
  if (v == "shot")
    return ShotStep(step);
  if (v == "drop")
    return DropStep(step);
  if (v == "sleep")
    return SleepStep(step);
  if (v == "close")
    return CloseStep(step);
  if (v == "quit")
    return QuitStep(step);
  error_ = "unknown step " + Quote(v);
  return false;
}

// Returns false in every case, so that callers can write "return Fail(...)". It adds what the
// screen and the windows looked like at that moment, which only a program that still runs can
// tell.
bool Runner::Fail(const std::string& what)
{
  error_ = what;
  if (!program_.Exited()) {
    fs::path picture = options_.out / "failure.png";
    runner::Reply reply;
    // Goes to program_ directly: the runner's own Ask would overwrite error_ if the picture failed
    // as well.
    if (program_.Ask({"shot-now", picture.string()}, reply) && reply.ok)
      error_ += " (screen saved as " + picture.string() + ")";
    error_ += "; windows: " + DescribeWindows();
  }
  return false;
}

// Turns the two ways a request can fail into error_: no reply because the program is gone, or a
// reply that carries the program's own error.
bool Runner::Ask(const std::vector<std::string>& request, runner::Reply& reply)
{
  if (!program_.Ask(request, reply)) {
    error_ = "the program is gone";
    // The exit code means something only once Exited() reports the end.
    if (program_.Exited())
      error_ += " (exit code " + std::to_string(program_.ExitCode()) + ")";
    return false;
  }
  if (!reply.ok) {
    error_ = reply.Error();
    return false;
  }
  return true;
}

bool Runner::Ask(const std::vector<std::string>& request)
{
  runner::Reply reply;
  return Ask(request, reply);
}

bool Runner::AskInput(const std::vector<std::string>& request)
{
  // A program already gone before the input cannot have been ended by it.
  if (program_.Exited())
    return Ask(request);
  // The program was still there a moment ago, so an end from here on is put down to this input.
  return AskRest(request);
}

bool Runner::AskRest(const std::vector<std::string>& request)
{
  // Differs from Ask in one case: when no reply comes, the call succeeds if the program really
  // ends within the default time-out, counted in real time. An error reply is still a failure.
  runner::Reply reply;
  if (program_.Ask(request, reply)) {
    if (reply.ok)
      return true;
    error_ = reply.Error();
    return false;
  }
  // This input or the one before ended the program (a key or button that
  // quits it): it is going, which is what the input did. A crash is still
  // reported at the end of the run.
  return WaitFor([&] { return program_.Exited(); }, options_.timeoutMs * options_.timeScale, "the program to end",
                 true);
}

bool Runner::Idle(std::string* stamp)
{
  runner::Reply reply;
  // A failed request counts as "not idle", so callers that loop on this must also check Exited()
  // or they would run into their time-out.
  bool idle = program_.Ask({"idle"}, reply) && reply.ok && !reply.fields.empty() && reply.fields[0] == "1";
  // The stamp is cleared when the program is busy, so an old one cannot be mistaken for a fresh
  // look.
  if (stamp)
    *stamp = idle && reply.fields.size() > 1 ? reply.fields[1] : std::string();
  return idle;
}

bool Runner::WaitFor(const std::function<bool()>& condition, long long timeoutMs, const std::string& what,
                     bool realClock)
{
  // The condition is asked before any time is counted, so even a time-out of 0 gets one look, and
  // the last stretch of time is followed by one more.
  auto start = Clock::now();
  long long virtualMs = 0;
  while (true) {
    if (condition())
      return true;
    // The program may have ended just after the condition was asked: its
    // end may be what was waited for (quit), so the condition is asked again.
    if (program_.Exited())
      return condition() ||
             Fail("the program ended with code " + std::to_string(program_.ExitCode()) + " while waiting for " + what);
    if (options_.virtualClock && !realClock) {
      // Virtual time stands still while the program is busy, so the real-time guard is what ends a
      // wait on one that never becomes idle.
      if (virtualMs >= timeoutMs || MsSince(start) >= kRealGuardMs)
        return Fail("waited " + std::to_string(virtualMs) + " ms of the program's clock for " + what);
      // Time moves in stretches of at most 1000 ms with the condition asked after each. With a
      // time-out of 2500 and no timers due, the requests are for 1000, 1000 and 500.
      const long long step = PassIdleTime(std::min<long long>(timeoutMs - virtualMs, 1000));
      virtualMs += step;
      // A time that stands (a worker's sleep has ended and the worker has
      // not yet run) is asked for again after a moment of the host's time.
      if (step > 0)
        continue;
    } else {
      // Here real time decides. Under a virtual clock the program's time is still pushed on below,
      // but what passes is not counted.
      if (MsSince(start) >= timeoutMs)
        return Fail("waited " + std::to_string(timeoutMs) + " ms for " + what);
      if (options_.virtualClock)
        PassIdleTime(1000, true);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

long long Runner::PassIdleTime(long long limitMs, bool blocked)
{
  std::vector<std::string> request{"tick", std::to_string(limitMs)};
  // A busy program's clock is left alone unless the caller allows the blocked case, and then the
  // program is told so in the request.
  if (!Idle()) {
    if (!blocked)
      return 0;
    request.push_back("blocked");
  }
  runner::Reply reply;
  // A program that is ending no longer answers: the caller sees it end.
  if (!program_.Ask(request, reply) || !reply.ok)
    return 0;
  // A reply without a field means the whole limit passed. Otherwise the field holds the time: with
  // a limit of 1000 and a timer due after 40 ms, "40" comes back.
  return reply.fields.empty() ? limitMs : std::atoll(reply.fields[0].c_str());
}

bool Runner::Settle()
{
  // Asks for more than ReadyForInput does: the stamp has to stay the same for kStillMs, so one
  // idle moment between two pieces of work is not enough. Measured in real time even with a
  // virtual clock.
  auto start = Clock::now();
  // Set at the first idle look and not reset when the program gets busy again, so the give-up time
  // runs from that first look.
  std::optional<Clock::time_point> firstIdle;
  Clock::time_point stillSince;
  std::string still;
  while (true) {
    std::string stamp;
    if (Idle(&stamp)) {
      auto now = Clock::now();
      if (!firstIdle)
        firstIdle = now;
      // A new stamp means something ran since the last look, and the still period starts over. If
      // the stamp changes at 3 ms and then holds, the wait ends at about 33 ms.
      if (stamp != still) {
        still = stamp;
        stillSince = now;
      } else if (MsSince(stillSince) >= kStillMs) {
        return true;
      }
      if (MsSince(*firstIdle) >= kStillGiveUpMs)
        return true;
    }
    if (program_.Exited())
      return true;  // quit keys end the program
    // The floor of one second is applied before scaling: a default time-out of 200 ms with a scale
    // of 3 allows 3000 ms.
    if (MsSince(start) >= std::max(options_.timeoutMs, 1000LL) * options_.timeScale)
      return Fail("the program did not become idle");
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

bool Runner::ReadyForInput()
{
  // A single idle look is enough here, because the step before has usually settled the program
  // already.
  auto start = Clock::now();
  while (!Idle()) {
    // The input step finds the program gone and says so.
    if (program_.Exited())
      return true;
    if (MsSince(start) >= std::max(options_.timeoutMs, 1000LL) * options_.timeScale)
      return Fail("the program did not become idle");
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  return true;
}

long long Runner::TimeoutOf(const Step& step) const
{
  // A timeout= is scaled like the default: 2s with a scale of 3 gives 6000 ms. Text that
  // ParseDuration refuses leaves the default in force.
  if (auto t = step.Value("timeout")) {
    long long ms = ParseDuration(*t);
    if (ms >= 0)
      return ms * options_.timeScale;
  }
  return options_.timeoutMs * options_.timeScale;
}

// Keeps the order of the reply, which callers rely on: MatchTop takes the first fitting window as
// the front one, QuitStep the last as the bottom one. A failed request gives an empty list, the
// same as having no windows.
std::vector<WindowInfo> Runner::TopWindows()
{
  std::vector<WindowInfo> out;
  runner::Reply reply;
  if (program_.Ask({"windows"}, reply) && reply.ok)
    for (const auto& r : reply.records)
      out.push_back(ToInfo(r));
  return out;
}

std::vector<WindowInfo> Runner::ChildrenOf(const WindowInfo& w)
{
  // Like TopWindows, a failed request looks the same as a window without children.
  std::vector<WindowInfo> out;
  runner::Reply reply;
  if (program_.Ask({"children", w.handle}, reply) && reply.ok)
    for (const auto& r : reply.records)
      out.push_back(ToInfo(r));
  return out;
}

std::string Runner::DescribeWindows()
{
  std::string out;
  // Hidden and disabled windows are listed too, since they often explain why a step found no
  // match. A result may read: Main "Report" (disabled), Popup "Save".
  for (const auto& w : TopWindows()) {
    if (!out.empty())
      out += ", ";
    out += w.cls + " " + Quote(w.caption) + (w.visible ? "" : " (hidden)") + (w.enabled ? "" : " (disabled)");
  }
  return out.empty() ? "none" : out;
}

// The visible top-level window the step names by class= and caption=, or
// without those the one in front that takes input.
std::optional<WindowInfo> Runner::MatchTop(const Step& step)
{
  const Word* cls = step.Option("class");
  const Word* caption = step.Option("caption");
  for (const auto& w : TopWindows()) {
    if (!w.visible)
      continue;
    // With neither option the first visible, enabled window wins, so a window disabled by a modal
    // dialog is passed over. A window that is named matches even when disabled.
    if (!cls && !caption) {
      if (w.enabled)
        return w;
      continue;
    }
    // Classes are compared without regard to case, while captions go through Matches and must
    // agree in case.
    if (cls && Lower(w.cls) != Lower(cls->value) && cls->op == '=')
      continue;
    if (cls && cls->op == '~' && Lower(w.cls).find(Lower(cls->value)) == std::string::npos)
      continue;
    if (!Matches(caption, w.caption))
      continue;
    return w;
  }
  return std::nullopt;
}

// A visible control of the window by control= (id), control-class= (its
// window class) and text= (its caption without '&').
std::optional<WindowInfo> Runner::MatchControl(const Step& step, const WindowInfo& in)
{
  auto idText = step.Value("control");
  auto cls = step.Value("control-class");
  const Word* text = step.Option("text");
  std::optional<long long> id;
  if (idText)
    id = ControlId(*idText);
  // A control squeezed to nothing is there but not seen.
  int minHeight = 0;
  // Without min-height= the limit is 0, which lets a control of no height match.
  if (auto h = step.Value("min-height"))
    minHeight = std::atoi(h->c_str());
  // The first child that meets all the given conditions is taken, so with duplicate ids the order
  // of the reply decides.
  for (const auto& c : ChildrenOf(in)) {
    if (!c.visible || c.bottom - c.top < minHeight)
      continue;
    if (id && c.id != *id)
      continue;
    if (cls && Lower(c.cls) != Lower(*cls))
      continue;
    // Compared without the access key mark: text=Save finds a button captioned "&Save".
    if (text && !Matches(text, Shown(c.caption)))
      continue;
    return c;
  }
  return std::nullopt;
}

bool Runner::TargetPoint(const Step& step, int& x, int& y)
{
  auto top = MatchTop(step);
  if (!top) {
    error_ = "no window to aim at";
    return false;
  }
  // The offset counts from the top-left corner of the top window, and at= wins over any control
  // the step names. For a window at 100,50, at=10,20 gives 110,70.
  if (auto at = step.Value("at")) {
    int ax = 0, ay = 0;
    if (std::sscanf(at->c_str(), "%d,%d", &ax, &ay) != 2) {
      error_ = "at= takes X,Y";
      return false;
    }
    x = top->left + ax;
    y = top->top + ay;
    return true;
  }
  WindowInfo target = *top;
  if (NamesControl(step)) {
    auto c = MatchControl(step, *top);
    if (!c) {
      error_ = "no such control in " + Quote(top->caption);
      return false;
    }
    target = *c;
  }
  // The middle of the screen rectangle, rounded by integer division: edges 100 and 181 give 140.
  x = (target.left + target.right) / 2;
  y = (target.top + target.bottom) / 2;
  return true;
}

bool Runner::WaitStep(const Step& step)
{
  auto plain = step.Plain();
  std::string what = plain.empty() ? "" : plain[0];
  long long timeout = TimeoutOf(step);
  // Drops the verb for the error text. The min keeps substr in range when the step is just "wait",
  // which is shorter than "wait " with its blank.
  std::string named = step.text.substr(std::min(step.text.size(), std::string("wait ").size()));
  if (what == "window")
    return WaitFor([&] { return MatchTop(step).has_value(); }, timeout, named);
  // MatchTop sees only visible windows, so a window that was merely hidden counts as gone.
  if (what == "gone")
    return WaitFor([&] { return !MatchTop(step).has_value(); }, timeout, named);
  if (what == "control")
    return WaitFor(
        [&] {
          auto top = MatchTop(step);
          return top && MatchControl(step, *top).has_value();
        },
        timeout, named);
  if (what == "no-control")
    return WaitFor(
        [&] {
          // The window itself must be there: its absence does not count as the control's absence.
          auto top = MatchTop(step);
          return top && !MatchControl(step, *top).has_value();
        },
        timeout, named);
  if (what == "idle")
    return WaitFor([&] { return Idle(); }, timeout, "the program to be idle");
  if (what == "exit") {
    if (!WaitFor([&] { return program_.Exited(); }, timeout, "the program to end", true))
      return false;
    // Checked only after the end, as the exit code has no meaning before it.
    if (auto code = step.Value("code"); code && std::atoi(code->c_str()) != program_.ExitCode()) {
      error_ = "the program ended with code " + std::to_string(program_.ExitCode());
      return false;
    }
    return true;
  }
  error_ = "wait takes window, gone, control, no-control, idle or exit";
  return false;
}

bool Runner::KeyStep(const Step& step)
{
  auto plain = step.Plain();
  if (plain.empty()) {
    error_ = "no key named";
    return false;
  }
  long long hold = 0;
  if (auto value = step.Value("hold")) {
    hold = ParseDuration(*value);
    if (hold < 0) {
      error_ = "hold takes a duration (250ms, 2s)";
      return false;
    }
  }
  // Names are parsed one at a time, so an unknown second key fails the step after the first has
  // already been pressed.
  for (const auto& name : plain) {
    auto chord = ParseChord(name);
    if (!chord) {
      error_ = "unknown key " + Quote(name);
      return false;
    }
    // Modifiers go down before the key and come up after it in reverse order. With modifiers A and
    // B and key K: A, B, K down, then K, B, A up.
    for (uint8_t m : chord->modifiers)
      if (!AskInput({"key", "down", std::to_string(m)}))
        return false;
    if (!AskInput({"key", "down", std::to_string(chord->key)}))
      return false;
    if (hold > 0 && !HoldKey(chord->key, hold))
      return false;
    // The press may already have ended the program, so the releases go through AskRest, which
    // accepts that.
    if (!AskRest({"key", "up", std::to_string(chord->key)}))
      return false;
    for (auto it = chord->modifiers.rbegin(); it != chord->modifiers.rend(); ++it)
      if (!AskRest({"key", "up", std::to_string(*it)}))
        return false;
    // Settled after each chord, so the next one meets whatever this one opened or closed.
    if (!Settle())
      return false;
  }
  return true;
}

// Held: the program sees the key down, its repeats and its time pass before
// the release.
bool Runner::HoldKey(uint8_t key, long long hold)
{
  // The press itself is dealt with first, and only then does the held time start to count.
  if (!Settle())
    return false;
  long long held = 0;
  // A hold of 600 ms repeats at 500, 533, 566 and 599, and the last PassTime adds the remaining 1
  // ms. A hold under 500 ms sends no repeat.
  for (long long next = kRepeatDelayMs; next <= hold; next += kRepeatIntervalMs) {
    if (!PassTime(next - held) || !AskInput({"key", "down", std::to_string(key)}))
      return false;
    held = next;
  }
  return PassTime(hold - held);
}

bool Runner::TypeStep(const Step& step)
{
  auto plain = step.Plain();
  if (plain.empty()) {
    error_ = "no text to type";
    return false;
  }
  // Only the first plain word is typed, so text with blanks must be quoted. It goes out one UTF-16
  // unit at a time as a decimal number: "A" is 65, and a character outside the basic plane takes
  // two requests.
  for (char16_t unit : win::Utf8ToUtf16(plain[0]))
    if (!AskInput({"char", std::to_string(static_cast<unsigned>(unit))}))
      return false;
  return Settle();
}

bool Runner::ClickStep(const Step& step)
{
  int x = 0, y = 0;
  if (!TargetPoint(step, x, y))
    return false;
  auto plain = step.Plain();
  // The words may stand in any order. If both are given, right wins over middle.
  auto has = [&](const char* w) { return std::find(plain.begin(), plain.end(), w) != plain.end(); };
  std::string button = has("right") ? "right" : has("middle") ? "middle" : "left";
  // The pointer has to be at the target before the button goes down, since the button request
  // carries no position.
  if (!Ask({"move", std::to_string(x), std::to_string(y)}))
    return false;
  // A double click is sent as down, up, down, up without settling in between.
  for (int i = 0; i < (has("double") ? 2 : 1); ++i)
    if (!AskInput({"button", "down", button}) || !AskRest({"button", "up", button}))
      return false;
  return Settle();
}

bool Runner::AnswerStep(const Step& step)
{
  auto plain = step.Plain();
  std::string what = plain.empty() ? "" : plain[0];
  if (what == "box") {
    auto id = plain.size() > 1 ? ParseBoxAnswer(plain[1]) : std::nullopt;
    if (!id) {
      error_ = "answer box takes ok, cancel, yes, no, abort, retry, ignore or a number";
      return false;
    }
    // Answering a box may be what ends the program, hence AskInput.
    return AskInput({"box", std::to_string(*id)}) && Settle();
  }
  if (what == "open" || what == "save") {
    if (plain.size() < 2) {
      error_ = "answer " + what + " takes one or more file names";
      return false;
    }
    // open and save send the same request, and the word shows only in the error text. The filter
    // travels as text, "0" when none is given.
    std::vector<std::string> request{"file", step.Value("filter").value_or("0")};
    request.insert(request.end(), plain.begin() + 1, plain.end());
    return Ask(request);
  }
  if (what == "cancel")
    return Ask({"file-cancel"});
  error_ = "answer takes box, open, save or cancel";
  return false;
}

bool Runner::ExpectStep(const Step& step)
{
  auto plain = step.Plain();
  std::string what = plain.empty() ? "" : plain[0];
  long long timeout = TimeoutOf(step);
  std::string named = step.text.substr(std::min(step.text.size(), std::string("expect ").size()));
  if (what == "box") {
    const Word* caption = step.Option("caption");
    const Word* text = step.Option("text");
    auto result = step.Value("result");
    std::optional<int> wanted = result ? ParseBoxAnswer(*result) : std::nullopt;
    return WaitFor(
        [&] {
          runner::Reply reply;
          if (!program_.Ask({"boxes"}, reply) || !reply.ok)
            return false;
          // The search starts after the last box matched, and a match moves boxesSeen_ past it. If
          // boxes 0 to 2 are listed and 1 matches, the next search starts at 2, so box 0 can no
          // longer be expected: expectations must follow the order of the boxes.
          for (size_t i = boxesSeen_; i < reply.records.size(); ++i) {
            const auto& b = reply.records[i];
            if (b.size() < 4 || !Matches(caption, b[0]) || !Matches(text, b[1]))
              continue;
            // With result= a record counts only if its fourth field is not "1" and its third is
            // the wanted number.
            if (wanted && (b[3] == "1" || std::atoi(b[2].c_str()) != *wanted))
              continue;
            boxesSeen_ = i + 1;
            return true;
          }
          return false;
        },
        timeout, "a message box " + named);
  }
  if (what == "text") {
    const Word* equals = step.Option("equals");
    const Word* contains = step.Option("contains");
    // Lives outside the condition so that a failure can show the last text read.
    std::string last;
    bool ok = WaitFor(
        [&] {
          auto top = MatchTop(step);
          if (!top)
            return false;
          // Without a control option the window's own text is read. Both are looked up again on
          // each pass, as they may appear late.
          auto target = NamesControl(step) ? MatchControl(step, *top) : top;
          runner::Reply reply;
          if (!target || !program_.Ask({"text", target->handle}, reply) || !reply.ok || reply.fields.empty())
            return false;
          last = reply.fields[0];
          // Both options must hold if both are given; with neither, any text that could be read
          // will do.
          return (!equals || last == equals->value) && (!contains || last.find(contains->value) != std::string::npos);
        },
        timeout, named);
    if (!ok)
      error_ += " (the text was " + Quote(last) + ")";
    return ok;
  }
  if (what == "file" || what == "opened") {
    if (what == "file" && plain.size() < 2) {
      error_ = "expect file takes a file name";
      return false;
    }
    const Word* equals = step.Option("equals");
    const Word* contains = step.Option("contains");
    // A file is named by the program's path and translated for the host, while opened reads the
    // log of shell documents.
    fs::path host = what == "file" ? win::ToHostPath(win::Utf8ToUtf16(plain[1])) : options_.shellLog;
    return WaitFor(
        [&] {
          std::error_code ec;
          if (!fs::exists(host, ec))
            return false;
          // The whole file is read again at each look, so one still being written simply does not
          // match yet. Without options its existence is enough.
          std::string bytes = ReadFile(host);
          return (!equals || bytes == equals->value) && (!contains || bytes.find(contains->value) != std::string::npos);
        },
        timeout, named);
  }
  error_ = "expect takes box, text, file or opened";
  return false;
}

bool Runner::ShotStep(const Step& step)
{
  auto plain = step.Plain();
  if (plain.size() < 2 || (plain[0] != "screen" && plain[0] != "window")) {
    error_ = "shot takes screen or window and a file name";
    return false;
  }
  // Work still under way could change the windows, so the picture is taken only once they are
  // still.
  if (!Settle())
    return false;
  // An absolute name replaces the output folder, as the path operator / does.
  fs::path file = options_.out / plain[1];
  if (plain[0] == "screen")
    return Ask({"shot", file.string()});
  auto top = MatchTop(step);
  if (!top)
    return Fail("no window to take");
  return Ask({"shot", file.string(), top->handle});
}

bool Runner::DropStep(const Step& step)
{
  auto plain = step.Plain();
  if (plain.empty()) {
    error_ = "drop takes file names";
    return false;
  }
  int x = 0, y = 0;
  if (!TargetPoint(step, x, y))
    return false;
  std::vector<std::string> request{"drop", std::to_string(x), std::to_string(y)};
  request.insert(request.end(), plain.begin(), plain.end());
  return Ask(request) && Settle();
}

bool Runner::SleepStep(const Step& step)
{
  auto plain = step.Plain();
  // A missing duration is turned into -1 so that it shares the error for an unreadable one.
  long long ms = plain.empty() ? -1 : ParseDuration(plain[0]);
  if (ms < 0) {
    error_ = "sleep takes a duration (250ms, 2s)";
    return false;
  }
  return PassTime(ms);
}

bool Runner::PassTime(long long ms)
{
  if (!options_.virtualClock) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
  }
  // The program's time passes, timer by timer.
  long long passed = 0;
  auto start = Clock::now();
  while (passed < ms) {
    if (program_.Exited())
      return true;
    if (MsSince(start) >= kRealGuardMs)
      return Fail("the program stayed busy");
    if (!Idle()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      continue;
    }
    runner::Reply reply;
    if (!Ask({"tick", std::to_string(ms - passed)}, reply))
      return false;
    // For 100 ms with timers due at 40 and 80, the ticks asked are 100, 60 and 20, and the replies
    // 40, 40 and 20 add up to the whole.
    const long long step = reply.fields.empty() ? ms - passed : std::atoll(reply.fields[0].c_str());
    passed += step;
    // No time passed although the program was idle, so it gets a moment of real time to run before
    // the next try.
    if (step == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  return Settle();
}

bool Runner::CloseStep(const Step& step)
{
  auto top = MatchTop(step);
  if (!top)
    return Fail("no window to close");
  return AskInput({"close", top->handle}) && Settle();
}

// WM_CLOSE to the window at the bottom of the shown ones that takes input
// (the main window, or the modal dialog above a disabled one), then the end.
// A box just answered is gone first: the close is not taken by it.
bool Runner::QuitStep(const Step& step)
{
  if (!program_.Exited() && !Settle())
    return false;
  // The loop goes on after a hit, so the last visible, enabled window in the list remains, which
  // is the bottom one.
  std::optional<WindowInfo> main;
  for (const auto& w : TopWindows())
    if (w.visible && w.enabled)
      main = w;
  // With no such window nothing is sent, and the step only waits for the program to end.
  if (main && !AskInput({"close", main->handle}))
    return false;
  if (!WaitFor([&] { return program_.Exited(); }, TimeoutOf(step), "the program to end", true))
    return false;
  if (auto code = step.Value("code"); code && std::atoi(code->c_str()) != program_.ExitCode()) {
    error_ = "the program ended with code " + std::to_string(program_.ExitCode());
    return false;
  }
  return true;
}

}  // namespace winrun
