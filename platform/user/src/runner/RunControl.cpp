// The program's end of winrun's connection: a thread that takes requests
// (runner/RunProtocol.h) and acts them out in this process, where the
// windows, the input queue and the scripts of the boxes and dialogs live.
// Input goes through the injector, so it takes the path of real input.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "runner/RunProtocol.h"
#include "runner/ThreadActivity.h"
#include "standin/CommonDialogScript.h"
#include "standin/InputInjector.h"
#include "standin/MessageBoxScript.h"
#include "standin/clock.h"
#include "standin/text.h"
#include "user_internal.h"
#include "win/process.h"
#include "win/user/FileDrop.h"
#include "win/user/Screen.h"

namespace win::user::detail {
namespace {

using runner::Reply;

constexpr DWORD kSettledShotMs = 10000;

std::string Hex(HWND h)
{
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIxPTR, reinterpret_cast<uintptr_t>(h));
  return text;
}

HWND ParseWindow(const std::string& text)
{
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(text.c_str(), nullptr, 16)));
}

int Number(const std::vector<std::string>& f, size_t i) { return i < f.size() ? std::atoi(f[i].c_str()) : 0; }

Reply Ok(std::vector<std::string> fields = {})
{
  Reply r;
  r.ok = true;
  r.fields = std::move(fields);
  return r;
}

Reply Fail(std::string text)
{
  Reply r;
  r.fields.push_back(std::move(text));
  return r;
}

// hwnd, class, caption, id, visible, enabled, screen rectangle.
std::vector<std::string> Describe(const Window& w)
{
  RECT r{};
  GetWindowRect(w.handle, &r);
  return {Hex(w.handle),
          Utf16ToUtf8(w.cls ? w.cls->name : u""),
          Utf16ToUtf8(w.text),
          std::to_string(IsTopLevel(w) ? 0 : static_cast<long long>(w.id)),
          IsWindowVisible(w.handle) ? "1" : "0",
          IsWindowEnabled(w.handle) ? "1" : "0",
          std::to_string(r.left),
          std::to_string(r.top),
          std::to_string(r.right),
          std::to_string(r.bottom)};
}

// Top-level windows, the top of the z-order first.
Reply Windows()
{
  Reply r = Ok();
  Guard g(WindowLock());
  for (HWND h : Find(Desktop())->children)
    if (auto w = Find(h); w && !w->destroying)
      r.records.push_back(Describe(*w));
  return r;
}

void AddDescendants(const Window& w, Reply& r)
{
  for (HWND h : w.children)
    if (auto c = Find(h); c && !c->destroying) {
      r.records.push_back(Describe(*c));
      AddDescendants(*c, r);
    }
}

Reply Children(const std::vector<std::string>& f)
{
  auto w = Find(ParseWindow(f.size() > 1 ? f[1] : ""));
  if (!w)
    return Fail("no such window");
  Reply r = Ok();
  Guard g(WindowLock());
  AddDescendants(*w, r);
  return r;
}

// The text as the window itself gives it (an edit's typed text).
Reply Text(const std::vector<std::string>& f)
{
  HWND h = ParseWindow(f.size() > 1 ? f[1] : "");
  if (!IsWindow(h))
    return Fail("no such window");
  WCHAR text[4096] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied))
    return Fail("the window did not answer");
  return Ok({Utf16ToUtf8(std::u16string_view(text, static_cast<size_t>(copied)))});
}

InputInjector::Button ButtonOf(const std::string& name)
{
  if (name == "right")
    return InputInjector::Button::Right;
  if (name == "middle")
    return InputInjector::Button::Middle;
  return InputInjector::Button::Left;
}

Reply Key(const std::vector<std::string>& f)
{
  InputInjector in;
  BYTE vk = static_cast<BYTE>(Number(f, 2));
  if (f.size() > 1 && f[1] == "up")
    in.KeyUp(vk);
  else
    in.KeyDown(vk);
  return Ok();
}

// A box already open without an answer is answered at once; else the
// answer waits for the next box.
Reply Box(const std::vector<std::string>& f)
{
  int id = Number(f, 1);
  for (const auto& asked : MessageBoxScript::Asked())
    if (asked.open && asked.box && IsWindow(asked.box)) {
      HWND button = GetDlgItem(asked.box, id);
      if (!button)
        return Fail("the open box has no such button");
      PostMessageW(button, BM_CLICK, 0, 0);
      return Ok({"pressed"});
    }
  MessageBoxScript::QueueAnswer(id);
  return Ok({"queued"});
}

Reply Boxes()
{
  Reply r = Ok();
  for (const auto& b : MessageBoxScript::Asked())
    r.records.push_back({Utf16ToUtf8(b.caption), Utf16ToUtf8(b.text), std::to_string(b.result), b.open ? "1" : "0"});
  return r;
}

Reply File(const std::vector<std::string>& f)
{
  std::vector<std::u16string> files;
  for (size_t i = 2; i < f.size(); ++i)
    files.push_back(Utf8ToUtf16(f[i]));
  CommonDialogScript::QueueFiles(std::move(files), static_cast<DWORD>(Number(f, 1)));
  return Ok();
}

Reply Dialogs()
{
  Reply r = Ok();
  for (const auto& d : CommonDialogScript::Asked())
    r.records.push_back({std::to_string(static_cast<int>(d.kind)), Utf16ToUtf8(d.title), Utf16ToUtf8(d.fileName),
                         d.accepted ? "1" : "0", d.open ? "1" : "0"});
  return r;
}

// A settled picture: taken while no thread of the program runs, so that a
// paint begun after the runner saw the program idle is not caught halfway.
// shot-now takes the screen as it is (the picture of a failure).
Reply Shot(const std::vector<std::string>& f, bool settled)
{
  if (f.size() < 2)
    return Fail("no file named");
  HWND window = f.size() > 2 ? ParseWindow(f[2]) : nullptr;
  HBITMAP picture = settled ? ComposeSettled(window, kSettledShotMs) : window ? ComposeWindow(window) : ComposeScreen();
  if (!picture)
    return Fail(settled && GetLastError() == ERROR_TIMEOUT ? "the program did not stand still for the picture"
                                                           : "no such window");
  BOOL ok = win::gdi::SaveBitmapToHost(picture, f[1].c_str(), win::gdi::ImageFormat::Png);
  DeleteObject(picture);
  return ok ? Ok() : Fail("the picture could not be written");
}

Reply Drop(const std::vector<std::string>& f)
{
  std::vector<std::u16string> files;
  for (size_t i = 3; i < f.size(); ++i)
    files.push_back(Utf8ToUtf16(f[i]));
  POINT pt{Number(f, 1), Number(f, 2)};
  return DropFiles(pt, files) ? Ok() : Fail("no window there accepts files");
}

// Moves a virtual clock on to the next timer, at most by the limit.
// "tick LIMIT blocked" is asked of a program that is not idle, by a wait for
// its end: the time moves on only while none of its threads runs (its windows
// wait on a worker that sleeps on the clock, as a run stopped on closing).
Reply Tick(const std::vector<std::string>& f)
{
  static std::chrono::steady_clock::time_point lastTick = std::chrono::steady_clock::now();
  const auto now = std::chrono::steady_clock::now();
  const auto sinceLast = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTick).count();
  lastTick = now;
  auto clock = std::dynamic_pointer_cast<win::ManualClock>(win::GetClock());
  if (!clock)
    return Fail("the program runs on the real clock");
  DWORD limit = static_cast<DWORD>(Number(f, 1));
  auto program = std::dynamic_pointer_cast<win::VirtualClock>(clock);
  if (f.size() > 2 && f[2] == "blocked") {
    // Only a sleeping worker's end moves it on: the blocked windows take no
    // timer, and without a sleeper nothing waits for the time.
    DWORD wake = program ? program->NextWakeIn() : INFINITE;
    if (wake == INFINITE || OtherThreadRuns({}))
      return Ok({"0"});
    DWORD step = std::min(wake, limit);
    if (step)
      clock->Advance(step);
    return Ok({std::to_string(step)});
  }
  // On to the next timer or the end of a worker's sleep, whichever comes first.
  DWORD next = NextTimerOfProcess();
  if (program)
    next = std::min<DWORD>(next, program->NextWakeIn());
  DWORD step = std::min(next, limit);
  // A worker still at work while the windows wait: the program's time passes
  // no faster than the host's, so that a wait of the script does not run out
  // before the worker's own time has passed.
  if (step && OtherThreadRuns(WindowThreads()))
    step = static_cast<DWORD>(std::min<long long>(step, sinceLast));
  if (step)
    clock->Advance(step);
  WakeAll();
  return Ok({std::to_string(step)});
}

Reply Handle(const std::vector<std::string>& f)
{
  const std::string& what = f[0];
  InputInjector in;
  if (what == "hello") {
    SIZE s = GetScreenSize();
    return Ok({std::to_string(GetCurrentProcessId()), std::to_string(s.cx), std::to_string(s.cy)});
  }
  if (what == "windows")
    return Windows();
  if (what == "children")
    return Children(f);
  if (what == "text")
    return Text(f);
  if (what == "idle") {
    std::string stamp;
    bool idle = ProcessIdle(&stamp);
    return Ok({idle ? "1" : "0", stamp});
  }
  if (what == "key")
    return Key(f);
  if (what == "char") {
    in.Char(static_cast<char16_t>(Number(f, 1)));
    return Ok();
  }
  if (what == "move") {
    in.MouseMove(POINT{Number(f, 1), Number(f, 2)});
    return Ok();
  }
  if (what == "button") {
    if (f.size() > 1 && f[1] == "up")
      in.MouseUp(ButtonOf(f.size() > 2 ? f[2] : ""));
    else
      in.MouseDown(ButtonOf(f.size() > 2 ? f[2] : ""));
    return Ok();
  }
  if (what == "wheel") {
    in.Wheel(Number(f, 1));
    return Ok();
  }
  if (what == "box")
    return Box(f);
  if (what == "boxes")
    return Boxes();
  if (what == "file")
    return File(f);
  if (what == "file-cancel") {
    CommonDialogScript::QueueCancel();
    return Ok();
  }
  if (what == "dialogs")
    return Dialogs();
  if (what == "shot")
    return Shot(f, true);
  if (what == "shot-now")
    return Shot(f, false);
  if (what == "close") {
    HWND h = ParseWindow(f.size() > 1 ? f[1] : "");
    return PostMessageW(h, WM_CLOSE, 0, 0) ? Ok() : Fail("no such window");
  }
  if (what == "drop")
    return Drop(f);
  if (what == "tick")
    return Tick(f);
  return Fail("unknown request " + what);
}

void Serve(int fd)
{
  runner::LineReader in(fd);
  std::string line;
  while (in.ReadLine(line)) {
    auto fields = runner::SplitFields(line);
    Reply reply = Handle(fields);
    if (!runner::WriteAll(fd, runner::FormatReply(reply)))
      break;
  }
  close(fd);
}

}  // namespace

void MaybeStartRunControl()
{
  static std::once_flag once;
  std::call_once(once, [] {
    const char* value = std::getenv(runner::kRunFdVariable);
    if (!value || !*value)
      return;
    int fd = std::atoi(value);
    // Programs this one starts are not winrun's.
    unsetenv(runner::kRunFdVariable);
    if (fd < 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
      return;
    std::thread(Serve, fd).detach();
  });
}

}  // namespace win::user::detail
