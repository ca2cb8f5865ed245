// Window classes: registration, lookup, class longs, and the atom table that
// RegisterWindowMessage shares with them.
#include <atomic>
#include <cstring>

#include "standin/text.h"
#include "user_internal.h"
#include "win/codepage.h"
#include "win/user/SystemClasses.h"

namespace win::user::detail {

// Keeps the process's window classes in one list and gives names their atoms. The four
// registration calls end in Register, the narrow ones after widening their structure, and lookups
// walk the list through FindExact and FindShared. List and atoms are shared state guarded by
// WindowLock. The system's own classes must be registered before a lookup can find them, so
// Register and GetClassInfoExW call EnsureSystemClasses first, before taking that lock. The class
// long functions read and write the class record that a window points to.
std::u16string FoldName(std::u16string_view name) { return win::FoldCase(name); }

std::u16string ToU16(LPCSTR text) { return text ? win::MultiByteToWide(CP_ACP, text) : std::u16string(); }

// A plain pointer becomes a view by scanning for its terminator, so callers must rule out null
// before passing one.
std::string ToAnsi(std::u16string_view text) { return win::WideToMultiByte(CP_ACP, text); }

// True for a value below 0x10000, such as 0xC001, which is an atom and not an address to read.
// Null counts as one too.
bool IsAtomName(LPCWSTR name) { return IS_INTRESOURCE(name); }

namespace {

struct ClassTable {
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::unordered_map<std::u16string, ATOM> atoms;  // folded name -> atom
  // Atoms run from 0xC000 to 0xFFFE, the upper range that Win32 uses for registered names.
  ATOM nextAtom = 0xC000;
};

ClassTable& Classes()
{
  static ClassTable* table = new ClassTable;  // used until the process ends
  return *table;
}

// Per thread, so that while one thread registers the system's classes, a class from another thread
// is not taken for one of them.
thread_local bool registeringSystem = false;

// Returns the same atom for names that differ only in case, whether a class or a message asked
// first. Atoms are not given back when a class is unregistered, so registering the name again
// yields the old number. The caller must hold WindowLock.
ATOM AtomOf(std::u16string_view name)
{
  auto& t = Classes();
  auto key = FoldName(name);
  auto it = t.atoms.find(key);
  if (it != t.atoms.end())
    return it->second;
  // Stops before the counter could wrap round to 0, which means failure to the callers. New names
  // then fail while known ones still resolve above.
  if (t.nextAtom == 0xFFFF)
    return 0;
  ATOM atom = t.nextAtom++;
  t.atoms.emplace(key, atom);
  return atom;
}

// A null name is compared as atom 0. Register refuses a class without an atom, so null matches
// nothing.
bool Matches(const WindowClass& c, LPCWSTR name)
{
  if (IsAtomName(name))
    return c.atom == LOWORD(reinterpret_cast<ULONG_PTR>(name));
  return win::EqualNoCase(c.name, name);
}

// Finds module-private classes only. With anyModule set the instance is ignored and the class
// registered earliest wins.
std::shared_ptr<WindowClass> FindExact(LPCWSTR name, HINSTANCE instance, bool anyModule)
{
  auto& t = Classes();
  for (auto& c : t.classes)
    if (Matches(*c, name) && (anyModule || c->instance == instance) && !c->system && !(c->style & CS_GLOBALCLASS))
      return c;
  return nullptr;
}

std::shared_ptr<WindowClass> FindShared(LPCWSTR name, bool system)
{
  for (auto& c : Classes().classes)
    if (Matches(*c, name) && (system ? c->system : (c->style & CS_GLOBALCLASS) && !c->system))
      return c;
  return nullptr;
}

// Checks the input, refuses a duplicate, then copies what it keeps, so the caller's structure and
// texts may go away afterwards. The duplicate test looks only within the same kind of class: a
// module may register its own "Button" beside the system's, and FindClass then prefers the
// module's. Failure returns 0 with the last error set, and nothing is added to the list.
ATOM Register(const WNDCLASSEXW& wc, bool ansi)
{
  // The name must be text: a number or null cannot be copied into c->name below.
  if (!wc.lpszClassName || (!IsAtomName(wc.lpszClassName) && !*wc.lpszClassName) || IsAtomName(wc.lpszClassName) ||
      wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 40000 || wc.cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Comes before the lock is taken: a thread waiting here while holding it would block the thread
  // that is registering the system's classes.
  EnsureSystemClasses();
  Guard g(WindowLock());
  bool system = registeringSystem;
  bool global = system || (wc.style & CS_GLOBALCLASS);
  // A module may register a name once; global and system names once in all.
  auto existing = global ? FindShared(wc.lpszClassName, system) : FindExact(wc.lpszClassName, wc.hInstance, false);
  if (existing) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc.lpszClassName;
  c->atom = AtomOf(c->name);
  if (!c->atom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->ansi = ansi;
  // The mark goes on the procedure's address, which is what CallWindowProcW and CallWindowProcA
  // look up. MarkAnsiProc takes WindowLock again, so the lock must allow the same thread to enter
  // twice.
  if (ansi)
    MarkAnsiProc(wc.lpfnWndProc);
  c->clsExtra = wc.cbClsExtra;
  c->wndExtra = wc.cbWndExtra;
  // Class longs read before they are set give 0. The size must stay equal to clsExtra, as the
  // class long functions check their index against that.
  c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->iconSmall = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  if (wc.lpszMenuName && !IsAtomName(wc.lpszMenuName))
    c->menuName = wc.lpszMenuName;
  c->system = system;
  Classes().classes.push_back(c);
  return c->atom;
}

}  // namespace

// Does not register the system's classes itself. The shared pointer keeps the class record alive
// after the lock is released, even if the class is unregistered meanwhile.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance)
{
  if (!name)
    return nullptr;
  Guard g(WindowLock());
  // The module's own class, then global classes, then the system's; then
  // any module's: libraries here often create windows of the classes that
  // another module of the same program registered.
  if (auto c = FindExact(name, instance, false))
    return c;
  if (auto c = FindShared(name, false))
    return c;
  if (auto c = FindShared(name, true))
    return c;
  return FindExact(name, instance, true);
}

void EnsureSystemClasses()
{
  // Register calls back into this function while the system's classes are being registered;
  // entering call_once again with the same flag would deadlock.
  if (registeringSystem)
    return;
  static std::once_flag once;
  std::call_once(once, [] {
    // Register reads this flag to mark the classes as the system's, so it must be set only around
    // this call.
    registeringSystem = true;
    win::user::RegisterSystemClasses();
    registeringSystem = false;
  });
}

}  // namespace win::user::detail

using namespace win::user::detail;

namespace {

// The result points into name and menu, which must outlive it. Numbers and null pass through
// unconverted, so that Register judges them as it does for wide callers.
WNDCLASSEXW Widen(const WNDCLASSEXA& a, std::u16string& name, std::u16string& menu)
{
  WNDCLASSEXW w{};
  w.cbSize = sizeof(w);
  w.style = a.style;
  w.lpfnWndProc = a.lpfnWndProc;
  w.cbClsExtra = a.cbClsExtra;
  w.cbWndExtra = a.cbWndExtra;
  w.hInstance = a.hInstance;
  w.hIcon = a.hIcon;
  w.hCursor = a.hCursor;
  w.hbrBackground = a.hbrBackground;
  w.hIconSm = a.hIconSm;
  if (a.lpszClassName && !IS_INTRESOURCE(a.lpszClassName)) {
    name = ToU16(a.lpszClassName);
    w.lpszClassName = name.c_str();
  } else {
    w.lpszClassName = reinterpret_cast<LPCWSTR>(a.lpszClassName);
  }
  if (a.lpszMenuName && !IS_INTRESOURCE(a.lpszMenuName)) {
    menu = ToU16(a.lpszMenuName);
    w.lpszMenuName = menu.c_str();
  } else {
    w.lpszMenuName = reinterpret_cast<LPCWSTR>(a.lpszMenuName);
  }
  return w;
}

std::u16string NameArg(LPCSTR name) { return name && !IS_INTRESOURCE(name) ? ToU16(name) : std::u16string(); }

// Goes with NameArg: converted must be the string made from the same name, and it must live until
// the call using the pointer ends. An atom goes through as it is.
LPCWSTR NameArgPtr(LPCSTR name, const std::u16string& converted)
{
  return name && !IS_INTRESOURCE(name) ? converted.c_str() : reinterpret_cast<LPCWSTR>(name);
}

}  // namespace

namespace win::user::detail {
// Register is local to this source; this wrapper gives it a name that other sources can link to.
ATOM RegisterClassInternal(const WNDCLASSEXW& wc, bool ansi);
ATOM RegisterClassInternal(const WNDCLASSEXW& wc, bool ansi) { return Register(wc, ansi); }
}  // namespace win::user::detail

extern "C" ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc)
{
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return RegisterClassInternal(*wc, false);
}

extern "C" ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name, menu;
  return RegisterClassInternal(Widen(*wc, name, menu), true);
}

extern "C" ATOM WINAPI RegisterClassW(const WNDCLASSW* wc)
{
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Filled by position, so the order must follow WNDCLASSEXW. The final null is the small icon,
  // which the older structure lacks.
  WNDCLASSEXW w{sizeof(WNDCLASSEXW), wc->style,   wc->lpfnWndProc,   wc->cbClsExtra,   wc->cbWndExtra,    wc->hInstance,
                wc->hIcon,           wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassInternal(w, false);
}

extern "C" ATOM WINAPI RegisterClassA(const WNDCLASSA* wc)
{
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXA a{sizeof(WNDCLASSEXA), wc->style,   wc->lpfnWndProc,   wc->cbClsExtra,   wc->cbWndExtra,    wc->hInstance,
                wc->hIcon,           wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExA(&a);
}

// Removes the first match in registration order. A private class needs its own instance, a global
// one can be removed by any module, and a system class is passed over.
extern "C" BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance)
{
  Guard g(WindowLock());
  auto& list = Classes().classes;
  for (auto it = list.begin(); it != list.end(); ++it) {
    auto& c = **it;
    if (!Matches(c, name) || c.system || (c.instance != instance && !(c.style & CS_GLOBALCLASS)))
      continue;
    // Windows still use the class, so it stays registered and the search ends here.
    if (c.windows > 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
    list.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

extern "C" BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE instance)
{
  auto n = NameArg(name);
  return UnregisterClassW(NameArgPtr(name, n), instance);
}

extern "C" BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSEXW wc)
{
  EnsureSystemClasses();
  auto c = FindClass(name, instance);
  if (!c || !wc) {
    SetLastError(c ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->clsExtra;
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  // Both texts belong to the class record and are not copied, so the caller may use them only
  // while the class exists.
  wc->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
  wc->lpszClassName = c->name.c_str();
  wc->hIconSm = c->iconSmall;
  // Win32 returns the atom as the BOOL.
  return c->atom;
}

extern "C" BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSW wc)
{
  WNDCLASSEXW ex{};
  ex.cbSize = sizeof(ex);
  BOOL r = GetClassInfoExW(instance, name, &ex);
  if (r && wc)
    *wc = WNDCLASSW{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                    ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return r;
}

// Takes the name from RemoteInfo for a remote window and from the class record for a local one,
// then cuts it to the buffer. "Button" with a count of 4 gives "But", a terminator and the result
// 3.
extern "C" int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int count)
{
  std::u16string name;
  if (IsRemote(hwnd)) {
    if (!RemoteInfo(hwnd, &name, nullptr)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  } else {
    auto w = FindOrFail(hwnd);
    if (!w)
      return 0;
    name = w->cls->name;
  }
  if (!buffer || count <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  int n = std::min<int>(count - 1, static_cast<int>(name.size()));
  std::memcpy(buffer, name.data(), static_cast<size_t>(n) * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}

extern "C" int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int count)
{
  // The wide name is fetched into its own buffer first, because count is in code page bytes and
  // can only be applied after the conversion.
  std::vector<WCHAR> wide(512);
  int n = GetClassNameW(hwnd, wide.data(), static_cast<int>(wide.size()));
  if (n == 0 && GetLastError() != ERROR_SUCCESS && !IsWindow(hwnd))
    return 0;
  if (!buffer || count <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::string a = ToAnsi(std::u16string_view(wide.data(), static_cast<size_t>(n)));
  int m = std::min<int>(count - 1, static_cast<int>(a.size()));
  std::memcpy(buffer, a.data(), static_cast<size_t>(m));
  buffer[m] = 0;
  return m;
}

extern "C" ULONG_PTR WINAPI GetClassLongPtrW(HWND hwnd, int index)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return 0;
  Guard g(WindowLock());
  auto& c = *w->cls;
  if (index >= 0) {
    // An index from 0 up is a byte offset, and the whole value must fit. With 16 extra bytes and
    // 8-byte values, 8 is the last valid index and 9 fails.
    if (index + static_cast<int>(sizeof(ULONG_PTR)) > c.clsExtra) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    ULONG_PTR v = 0;
    // Copied as bytes because the offset need not be aligned for a ULONG_PTR.
    std::memcpy(&v, c.extra.data() + index, sizeof(v));
    return v;
  }
  switch (index) {
  case GCLP_HBRBACKGROUND:
    return reinterpret_cast<ULONG_PTR>(c.background);
  case GCLP_HCURSOR:
    return reinterpret_cast<ULONG_PTR>(c.cursor);
  case GCLP_HICON:
    return reinterpret_cast<ULONG_PTR>(c.icon);
  case GCLP_HICONSM:
    return reinterpret_cast<ULONG_PTR>(c.iconSmall);
  case GCLP_HMODULE:
    return reinterpret_cast<ULONG_PTR>(c.instance);
  case GCL_CBWNDEXTRA:
    return static_cast<ULONG_PTR>(c.wndExtra);
  case GCL_CBCLSEXTRA:
    return static_cast<ULONG_PTR>(c.clsExtra);
  case GCLP_WNDPROC:
    return reinterpret_cast<ULONG_PTR>(c.proc);
  case GCL_STYLE:
    return c.style;
  case GCW_ATOM:
    return c.atom;
  default:
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
}

// Returns the previous value. The record belongs to the class, so a change shows through each
// window that shares it. A previous value of 0 looks the same as failure unless the last error is
// checked.
extern "C" ULONG_PTR WINAPI SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return 0;
  Guard g(WindowLock());
  auto& c = *w->cls;
  ULONG_PTR old = 0;
  // Works on the handle and procedure fields, casting to whatever pointer type the slot has. The
  // style is a number, so its case below does the exchange by hand.
  auto swap = [&](auto& slot) {
    old = reinterpret_cast<ULONG_PTR>(slot);
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(value);
  };
  if (index >= 0) {
    if (index + static_cast<int>(sizeof(ULONG_PTR)) > c.clsExtra) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    std::memcpy(&old, c.extra.data() + index, sizeof(old));
    std::memcpy(c.extra.data() + index, &value, sizeof(value));
    return old;
  }
  switch (index) {
  case GCLP_HBRBACKGROUND:
    swap(c.background);
    break;
  case GCLP_HCURSOR:
    swap(c.cursor);
    break;
  case GCLP_HICON:
    swap(c.icon);
    break;
  case GCLP_HICONSM:
    swap(c.iconSmall);
    break;
  case GCLP_WNDPROC:
    swap(c.proc);
    break;
  case GCL_STYLE:
    old = c.style;
    c.style = static_cast<UINT>(value);
    break;
  // Fields without a case above, such as the atom and the extra sizes, can be read but not set.
  // Changing clsExtra alone would break the bounds check on the extra bytes.
  default:
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return old;
}

extern "C" DWORD WINAPI GetClassLongW(HWND hwnd, int index)
{
  // Only the low 32 bits of the value survive the cast.
  return static_cast<DWORD>(GetClassLongPtrW(hwnd, index));
}

extern "C" DWORD WINAPI SetClassLongW(HWND hwnd, int index, LONG value)
{
  return static_cast<DWORD>(SetClassLongPtrW(hwnd, index, value));
}

// Message numbers come from the same table as class atoms, so a message named like a class gets
// that class's number. A return of 0 means a missing name or a used-up table.
extern "C" UINT WINAPI RegisterWindowMessageW(LPCWSTR name)
{
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Guard g(WindowLock());
  return AtomOf(name);
}

extern "C" UINT WINAPI RegisterWindowMessageA(LPCSTR name)
{
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The temporary string lives until the end of this full expression, which covers the call.
  return RegisterWindowMessageW(ToU16(name).c_str());
}
