// Narrow (A) window procedures: the text messages between UTF-16 and the
// ANSI code page, both ways.
#include <cstring>
#include <set>
#include <vector>

#include "user_internal.h"
#include "win/codepage.h"

namespace win::user::detail {

namespace {

// Converts the text carried by a few window messages when the caller and the window procedure
// differ on UTF-16 or code page text. Addresses of narrow procedures are kept in one set, read and
// written under WindowLock. CallWindowProcW looks there and lets CallProc narrow the parameters;
// CallWindowProcA calls a marked procedure directly and otherwise goes through
// CallWideWithAnsiParams. Converted text lives in locals of these functions, so a procedure may
// use it only until it returns.
std::set<WNDPROC>& AnsiProcs()
{
  static auto* procs = new std::set<WNDPROC>;
  return *procs;
}

// The two structures differ only in the type their text pointers point to, so a byte copy carries
// the other fields and any atom given as a name. The result points into name and cls, which the
// caller must keep alive while it is in use.
CREATESTRUCTA NarrowCreate(const CREATESTRUCTW& w, std::string& name, std::string& cls)
{
  CREATESTRUCTA a{};
  std::memcpy(&a, &w, sizeof(a));
  if (w.lpszName && !IS_INTRESOURCE(w.lpszName)) {
    name = ToAnsi(w.lpszName);
    a.lpszName = name.c_str();
  }
  if (w.lpszClass && !IS_INTRESOURCE(w.lpszClass)) {
    cls = ToAnsi(w.lpszClass);
    a.lpszClass = cls.c_str();
  }
  return a;
}

CREATESTRUCTW WideCreate(const CREATESTRUCTA& a, std::u16string& name, std::u16string& cls)
{
  CREATESTRUCTW w{};
  std::memcpy(&w, &a, sizeof(w));
  if (a.lpszName && !IS_INTRESOURCE(a.lpszName)) {
    name = ToU16(a.lpszName);
    w.lpszName = name.c_str();
  }
  if (a.lpszClass && !IS_INTRESOURCE(a.lpszClass)) {
    cls = ToU16(a.lpszClass);
    w.lpszClass = cls.c_str();
  }
  return w;
}

bool IsCharMessage(UINT msg)
{
  return msg == WM_CHAR || msg == WM_SYSCHAR || msg == WM_DEADCHAR || msg == WM_SYSDEADCHAR;
}

}  // namespace

bool IsAnsiProc(WNDPROC proc)
{
  Guard g(WindowLock());
  return AnsiProcs().count(proc) != 0;
}

void MarkAnsiProc(WNDPROC proc)
{
  Guard g(WindowLock());
  // DefWindowProcW takes wide text; a mark on it would have its parameters narrowed first.
  if (proc && proc != DefWindowProcW)
    AnsiProcs().insert(proc);
}

WPARAM CharToAnsi(WPARAM unit)
{
  if (unit < 0x80)
    return unit;
  char16_t c = static_cast<char16_t>(unit);
  std::string a = win::WideToMultiByte(CP_ACP, std::u16string_view(&c, 1));
  // The BYTE cast keeps the result in 0 to 255; where char is signed, 0xE9 would otherwise widen
  // to a huge WPARAM.
  return a.empty() ? '?' : static_cast<BYTE>(a[0]);
}

WPARAM CharFromAnsi(WPARAM byte)
{
  if (byte < 0x80)
    return byte;
  char c = static_cast<char>(byte & 0xFF);
  std::u16string w = win::MultiByteToWide(CP_ACP, std::string_view(&c, 1));
  return w.empty() ? u'?' : w[0];
}

LRESULT CallProc(WNDPROC proc, bool ansi, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (!ansi)
    return proc(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_SETTEXT: {
    if (!lParam)
      return proc(hwnd, msg, wParam, lParam);
    std::string a = ToAnsi(reinterpret_cast<LPCWSTR>(lParam));
    return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(a.c_str()));
  }
  case WM_GETTEXT: {
    auto* out = reinterpret_cast<LPWSTR>(lParam);
    if (!out || wParam == 0)
      return 0;
    // Two bytes a character is room for any of the code page's texts.
    std::vector<char> buffer(wParam * 2 + 1, 0);
    LRESULT n = proc(hwnd, msg, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    // The procedure chooses this count, and it sizes the read below, so it is held within the
    // buffer. For wParam 10 the buffer has 21 bytes and n is at most 20.
    n = std::clamp<LRESULT>(n, 0, static_cast<LRESULT>(buffer.size() - 1));
    std::u16string w = ToU16(std::string(buffer.data(), static_cast<size_t>(n)).c_str());
    // One unit is kept back for the terminator: wParam 10 copies at most 9 units and puts the null
    // at out[9] or before.
    size_t m = std::min<size_t>(wParam - 1, w.size());
    std::memcpy(out, w.data(), m * sizeof(WCHAR));
    out[m] = 0;
    return static_cast<LRESULT>(m);
  }
  case WM_NCCREATE:
  case WM_CREATE: {
    if (!lParam)
      return proc(hwnd, msg, wParam, lParam);
    std::string name, cls;
    CREATESTRUCTA a = NarrowCreate(*reinterpret_cast<const CREATESTRUCTW*>(lParam), name, cls);
    return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&a));
  }
  default:
    if (IsCharMessage(msg))
      return proc(hwnd, msg, CharToAnsi(wParam), lParam);
    return proc(hwnd, msg, wParam, lParam);
  }
}

LRESULT CallWideWithAnsiParams(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const WideCall& wide)
{
  switch (msg) {
  case WM_SETTEXT: {
    if (!lParam)
      return wide(hwnd, msg, wParam, lParam);
    std::u16string w = ToU16(reinterpret_cast<LPCSTR>(lParam));
    return wide(hwnd, msg, wParam, reinterpret_cast<LPARAM>(w.c_str()));
  }
  case WM_GETTEXT: {
    auto* out = reinterpret_cast<LPSTR>(lParam);
    if (!out || wParam == 0)
      return 0;
    // The mirror case of CallProc: the wide text is fetched in units, then cut in bytes, as the
    // caller's wParam counts bytes here. The return value leaves out the terminator.
    std::vector<WCHAR> buffer(wParam + 1, 0);
    LRESULT n = wide(hwnd, msg, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    n = std::clamp<LRESULT>(n, 0, static_cast<LRESULT>(buffer.size() - 1));
    std::string a = ToAnsi(std::u16string_view(buffer.data(), static_cast<size_t>(n)));
    size_t m = std::min<size_t>(wParam - 1, a.size());
    std::memcpy(out, a.data(), m);
    out[m] = 0;
    return static_cast<LRESULT>(m);
  }
  case WM_NCCREATE:
  case WM_CREATE: {
    if (!lParam)
      return wide(hwnd, msg, wParam, lParam);
    std::u16string name, cls;
    CREATESTRUCTW w = WideCreate(*reinterpret_cast<const CREATESTRUCTA*>(lParam), name, cls);
    return wide(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&w));
  }
  default:
    if (IsCharMessage(msg))
      return wide(hwnd, msg, CharFromAnsi(wParam), lParam);
    return wide(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::detail

using namespace win::user::detail;

extern "C" LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (!proc)
    return 0;
  // IsAnsiProc drops the lock before CallProc starts, so the procedure does not run under a lock
  // taken here.
  return CallProc(proc, IsAnsiProc(proc), hwnd, msg, wParam, lParam);
}

extern "C" LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (!proc)
    return 0;
  if (IsAnsiProc(proc))
    return proc(hwnd, msg, wParam, lParam);
  return CallWideWithAnsiParams(hwnd, msg, wParam, lParam,
                                [proc](HWND h, UINT m, WPARAM w, LPARAM l) { return proc(h, m, w, l); });
}
