#include "vcl/AllocateHWnd.h"

#include <map>
#include <memory>
#include <mutex>

#include "vcl/Exception.h"
#include "vcl/TApplication.h"

namespace vcl {

namespace {

const char16_t kUtilClass[] = u"TPUtilWindow";

// The method of each utility window. A window's messages come on its own
// thread; the lock only guards the table.
// Both live to the end of the process: the application's window is freed
// by the library's own end.
std::mutex& TableLock()
{
  static auto* m = new std::mutex;
  return *m;
}

std::map<HWND, std::shared_ptr<TWndMethod>>& Table()
{
  static auto* t = new std::map<HWND, std::shared_ptr<TWndMethod>>;
  return *t;
}

LRESULT CALLBACK UtilWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  std::shared_ptr<TWndMethod> method;
  {
    std::lock_guard g(TableLock());
    auto it = Table().find(hwnd);
    if (it != Table().end())
      method = it->second;
  }
  if (msg == WM_NCDESTROY) {
    // Destroyed by whatever means: a later window with the same handle
    // must not reach this method.
    std::lock_guard g(TableLock());
    Table().erase(hwnd);
  }
  if (!method)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  // An exception never unwinds through the window system (a modal loop
  // may be the one dispatching): it goes to the application's handling.
  try {
    (*method)(m);
  } catch (...) {
    if (Application)
      Application->HandleException(nullptr);
  }
  return m.Result;
}

void RegisterUtilClass()
{
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = UtilWndProc;
    wc.lpszClassName = kUtilClass;
    RegisterClassExW(&wc);
  });
}

}  // namespace

HWND AllocateHWnd(TWndMethod Method)
{
  RegisterUtilClass();
  HWND hwnd =
      CreateWindowExW(WS_EX_TOOLWINDOW, kUtilClass, u"", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!hwnd)
    throw EOutOfResources(u"Error creating window");
  std::lock_guard g(TableLock());
  Table()[hwnd] = std::make_shared<TWndMethod>(std::move(Method));
  return hwnd;
}

void DeallocateHWnd(HWND Wnd)
{
  if (!Wnd)
    return;
  {
    std::lock_guard g(TableLock());
    Table().erase(Wnd);
  }
  DestroyWindow(Wnd);
}

}  // namespace vcl
