// The remote-API extension: each export is invoked by the desktop peer with
// an input block and answers with an output block; together they drive the
// instrument's OTDR port through the link library the registry names, one
// remote session at a time.
#include <windows.h>

#include <cstdint>
#include <string>

#include "RapiInput.h"
#include "RapiSettings.h"
#include "link/TPort.h"
#include "win/heap.h"
#include "win/module.h"
#include "win/sync.h"
#include "win/thread.h"

struct IRAPIStream;

namespace {

// These codes tell how the call itself went. What the port answered travels in the first 4 bytes
// of the output block, so kDone can come with a failed connect status.
constexpr HRESULT kDone = 0;
constexpr HRESULT kNoLibrary = static_cast<HRESULT>(0xE0000001);
constexpr HRESULT kMissingEntry = static_cast<HRESULT>(0xE0000002);
constexpr HRESULT kRefused = static_cast<HRESULT>(0xE0000003);
constexpr HRESULT kNoPort = static_cast<HRESULT>(0xE0000005);
constexpr HRESULT kBadInput = static_cast<HRESULT>(0xE0000006);
// The session event could not be made, or an output block not allocated.
constexpr HRESULT kGeneralFailure = static_cast<HRESULT>(0x80004005);

constexpr DWORD kModulePathChars = 1024;
constexpr DWORD kConnectWaitMs = 1000;

// Both events are found by name: the first ends the session thread, the second tells the bridge
// that a remote session wants the port.
constexpr char16_t kUnloadEventName[] = u"rapiextUnloadEvent";
constexpr char16_t kWaitEventName[] = u"WaitToQLTConnectEvent";

using ConnectFn = int (*)(TPort**, const char*, int, int);
using GetDevInfoFn = int (*)(TPort*, uint8_t*);
using ServiceFunctionFn = int (*)();

// One remote session at a time.
struct Session {
  std::u16string libraryPath;
  int speed = 0;
  std::string portName;
  HMODULE library = nullptr;
  ConnectFn connect = nullptr;
  GetDevInfoFn getDevInfo = nullptr;
  ServiceFunctionFn serviceFunction = nullptr;
  // Created by the library's Connect and deleted here, so it must go before the library is freed.
  TPort* port = nullptr;
  HANDLE sessionEvent = nullptr;
  // Set to 1 before the session thread is created and back to 0 when the session ends;
  // RAPI_LoadCommDll waits for that change.
  LONG volatile running = 0;
  // Kept open so that the bridge can see the request.
  HANDLE waitEvent = nullptr;
};

// RAPI_LoadCommDll fills this and then blocks for the length of the session, while the other
// exports work on it from other calls.
Session session;

// Done early in a call, so that an error return leaves the caller with no block to free.
void ClearOutput(DWORD* size, BYTE** block)
{
  if (size)
    *size = 0;
  if (block)
    *block = nullptr;
}

void DeletePort()
{
  delete session.port;
  session.port = nullptr;
}

// The port goes first, because its destructor may run code of the library. The pointers are
// cleared with it, since they would lead into unloaded code.
void FreeCommLibrary()
{
  DeletePort();
  if (session.library)
    FreeLibrary(session.library);
  session.library = nullptr;
  session.connect = nullptr;
  session.getDevInfo = nullptr;
  session.serviceFunction = nullptr;
}

// The fallback serves a missing key or an empty text. A value that is absent under an existing key
// comes back from ReadSetting as "1" and is used as such.
std::u16string SettingOr(const char16_t* name, const char16_t* fallback)
{
  rapiext::Setting s = rapiext::ReadSetting(name);
  return s.text.empty() ? std::u16string(fallback) : s.text;
}

HRESULT ReadLinkSettings()
{
  char16_t path[kModulePathChars + 1] = {};
  HMODULE self = GetModuleHandleW(u"rapiext.dll");
  const DWORD n = self ? GetModuleFileNameW(self, path, kModulePathChars) : 0;
  // A result that fills the buffer means the path was cut short, so it is refused like a failed
  // call.
  if (n == 0 || n >= kModulePathChars)
    return kNoLibrary;
  std::u16string own(path, n);
  const size_t slash = own.rfind(u'\\');
  // With fewer than three characters before the backslash, the subtraction below would wrap
  // around.
  if (slash == std::u16string::npos || slash < 3)
    return kNoLibrary;
  // The extension sits in a three-letter folder beside lib.
  const std::u16string parent = own.substr(0, slash - 3);
  // From "\Hard Disk\Software\reflect\bin\rapiext.dll" the parent is "\Hard
  // Disk\Software\reflect\", which gives "\Hard Disk\Software\reflect\lib\link_local.dll".
  session.libraryPath = parent + u"lib\\" + SettingOr(u"ID_DLL", u"link_local.dll");
  session.speed = rapiext::ParseDecimal(SettingOr(u"ID_DLL_PARAM", u"115200"));
  session.portName = win::WideToMultiByte(1251, SettingOr(u"ID_DLL_PARAM0", u"COM1"));
  return kDone;
}

HRESULT LoadCommLibrary()
{
  // A library still loaded from an earlier call is released together with its port, so that its
  // handle is not lost.
  if (session.library)
    FreeCommLibrary();
  session.library = LoadLibraryW(session.libraryPath.c_str());
  if (!session.library)
    return kNoLibrary;
  session.connect = reinterpret_cast<ConnectFn>(GetProcAddress(session.library, "Connect"));
  session.getDevInfo = reinterpret_cast<GetDevInfoFn>(GetProcAddress(session.library, "GetDevInfo"));
  session.serviceFunction = reinterpret_cast<ServiceFunctionFn>(GetProcAddress(session.library, "ServiceFunction"));
  // A library that lacks one of the three entries is unloaded again, so a non-null session.library
  // later implies a usable connect pointer.
  if (!session.connect || !session.getDevInfo || !session.serviceFunction) {
    FreeCommLibrary();
    return kMissingEntry;
  }
  return kDone;
}

// Waits for the unload event, withdraws the request for the port and then releases
// RAPI_LoadCommDll, which does the cleaning up.
DWORD WINAPI SessionThread(LPVOID)
{
  // Without its event the session cannot be ended from outside: it ends at
  // once rather than never.
  if (HANDLE unload = CreateEventW(nullptr, TRUE, FALSE, kUnloadEventName)) {
    // A signal left from before this session does not end it.
    ResetEvent(unload);
    WaitForSingleObject(unload, INFINITE);
    CloseHandle(unload);
  }
  if (HANDLE wait = OpenEventW(EVENT_ALL_ACCESS, FALSE, kWaitEventName)) {
    // The event is manual-reset and its handle stays open beyond the session, so without this
    // reset the bridge would go on seeing a request.
    ResetEvent(wait);
    CloseHandle(wait);
  }
  if (InterlockedCompareExchange(&session.running, 0, 1) != 1)
    return static_cast<DWORD>(kRefused);
  // Signalled after running has become 0, because the waiter checks that value again when it
  // wakes.
  SetEvent(session.sessionEvent);
  return 0;
}

// A remote connection is allowed only by a readable "1" (or other non-zero
// number); a missing or over-long value does not open remote access.
bool RemoteConnectAllowed()
{
  rapiext::Setting s = rapiext::ReadSetting(u"AllowRemoteConnect");
  if (s.state != rapiext::SettingState::Read)
    return false;
  return rapiext::ParseDecimal(s.text) != 0;
}

// Low byte first, the order in which Get32 reads the input blocks.
void Put32(BYTE* p, int32_t value)
{
  const uint32_t v = static_cast<uint32_t>(value);
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

// A 4-byte answer block.
HRESULT Answer(int32_t value, DWORD* size, BYTE** block)
{
  // The block comes from LocalAlloc because the remote-API layer frees it with LocalFree after
  // sending. When the caller gives no place for it, it is freed below.
  BYTE* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, 4));
  if (!out)
    return kGeneralFailure;
  Put32(out, value);
  if (size)
    *size = 4;
  if (block)
    *block = out;
  else
    LocalFree(out);
  return kDone;
}

// The common start of the port calls; kDone when the port call may go on.
HRESULT PortCallStart(DWORD* size, BYTE** block)
{
  ClearOutput(size, block);
  return session.port ? kDone : kNoPort;
}

// Both write exports end here and differ only in the port method used. The method's result is sent
// back as it is, so a failed write still returns kDone.
HRESULT WriteCall(DWORD inSize, BYTE* in, DWORD* size, BYTE** block, bool byBlocks)
{
  HRESULT r = PortCallStart(size, block);
  if (r != kDone)
    return r;
  int32_t n = 0;
  const uint8_t* bytes = nullptr;
  if (!rapiext::ParseWriteBlock(in, inSize, n, bytes))
    return kBadInput;
  const char* data = reinterpret_cast<const char*>(bytes);
  const int result = byBlocks ? session.port->WriteByBlocks(data, n) : session.port->Write(data, n);
  return Answer(result, size, block);
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
  // Closed no earlier than the unloading of this library: a named event disappears with its last
  // handle, and the bridge must be able to find it between calls.
  if (reason == DLL_PROCESS_DETACH && session.waitEvent) {
    CloseHandle(session.waitEvent);
    session.waitEvent = nullptr;
  }
  return TRUE;
}

// Blocks until the session ends, so the caller needs another thread for the remaining calls. It
// returns kDone after a normal session and frees the port and the library on its way out.
__declspec(dllexport) HRESULT RAPI_LoadCommDll(DWORD, BYTE*, DWORD* size, BYTE** block, IRAPIStream*)
{
  ClearOutput(size, block);
  HRESULT r = ReadLinkSettings();
  if (r == kDone)
    r = LoadCommLibrary();
  if (r != kDone)
    return r;
  session.sessionEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (session.sessionEvent) {
    // Must precede the thread: one that ended at once would otherwise find 0 and leave without
    // signalling, and the wait below would not end.
    InterlockedExchange(&session.running, 1);
    HANDLE thread = CreateThread(nullptr, 0, SessionThread, nullptr, 0, nullptr);
    if (!thread) {
      // Without a thread nobody would clear this, so it is taken back and the wait loop is
      // skipped.
      InterlockedExchange(&session.running, 0);
      r = kGeneralFailure;
    }
    while (session.running == 1)
      WaitForSingleObject(session.sessionEvent, INFINITE);
    // The session thread still runs this library's code after its signal:
    // the library may be unloaded as soon as this call returns.
    if (thread) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
    CloseHandle(session.sessionEvent);
    session.sessionEvent = nullptr;
  } else {
    r = kGeneralFailure;
  }
  // Also deletes a port the caller left open, which frees it for the bridge.
  FreeCommLibrary();
  return r;
}

// Only signals the session thread and does not wait for the cleanup; the return of
// RAPI_LoadCommDll marks that. With no such event there is nothing to end, and the answer is still
// kDone.
__declspec(dllexport) HRESULT RAPI_UnloadCommDll(DWORD, BYTE*, DWORD*, BYTE**, IRAPIStream*)
{
  if (HANDLE unload = OpenEventW(EVENT_ALL_ACCESS, FALSE, kUnloadEventName)) {
    SetEvent(unload);
    CloseHandle(unload);
  }
  return kDone;
}

__declspec(dllexport) HRESULT RAPI_Connect(DWORD inSize, BYTE* in, DWORD* size, BYTE** block, IRAPIStream*)
{
  // Checked before the wait event is raised, so a refused call does not disturb a Bluetooth
  // session that has switched remote access off.
  if (!RemoteConnectAllowed())
    return kRefused;
  if (!session.waitEvent)
    session.waitEvent = CreateEventW(nullptr, TRUE, FALSE, kWaitEventName);
  if (session.waitEvent)
    SetEvent(session.waitEvent);
  ClearOutput(size, block);
  // The pause follows the signal so that the bridge has time to notice the request before the port
  // is opened.
  Sleep(kConnectWaitMs);
  // Tested after the pause, since the session may have ended meanwhile and taken the library with
  // it.
  if (!session.library)
    return kRefused;
  int32_t param = 0;
  if (!rapiext::ParseConnectBlock(in, inSize, param))
    return kBadInput;
  // The earlier port is closed first, as a second open of the same port could fail while it is
  // held.
  DeletePort();
  // Allocated before connecting, so that running out of memory does not leave a port open without
  // an answer.
  BYTE* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, 4));
  if (!out)
    return kGeneralFailure;
  // Port name and speed come from the registry settings. Of the caller's block only the parameter
  // is used; its name merely has to be well formed.
  const int status = session.connect(&session.port, session.portName.c_str(), session.speed, param);
  Put32(out, status);
  if (size)
    *size = 4;
  if (block)
    *block = out;
  else
    LocalFree(out);
  return kDone;
}

__declspec(dllexport) HRESULT RAPI_Reset(DWORD, BYTE*, DWORD* size, BYTE** block, IRAPIStream*)
{
  HRESULT r = PortCallStart(size, block);
  return r != kDone ? r : Answer(session.port->Reset(), size, block);
}

__declspec(dllexport) HRESULT RAPI_LEDManage(DWORD inSize, BYTE* in, DWORD* size, BYTE** block, IRAPIStream*)
{
  HRESULT r = PortCallStart(size, block);
  if (r != kDone)
    return r;
  int32_t state = 0;
  if (!rapiext::ParseLedBlock(in, inSize, state))
    return kBadInput;
  return Answer(session.port->SetLed(state), size, block);
}

__declspec(dllexport) HRESULT RAPI_OutArray(DWORD inSize, BYTE* in, DWORD* size, BYTE** block, IRAPIStream*)
{
  return WriteCall(inSize, in, size, block, false);
}

__declspec(dllexport) HRESULT RAPI_OutArrayByBlocks(DWORD inSize, BYTE* in, DWORD* size, BYTE** block, IRAPIStream*)
{
  return WriteCall(inSize, in, size, block, true);
}

// The answer keeps its full size however little was read: a count of -100 gives 104 bytes, and the
// first 4 hold the port's result.
__declspec(dllexport) HRESULT RAPI_InArray(DWORD inSize, BYTE* in, DWORD* size, BYTE** block, IRAPIStream*)
{
  HRESULT r = PortCallStart(size, block);
  if (r != kDone)
    return r;
  int32_t count = 0;
  size_t answerSize = 0;
  if (!rapiext::ParseReadBlock(in, inSize, count, answerSize))
    return kBadInput;
  const DWORD length = static_cast<DWORD>(answerSize);
  // Zeroed because a short read leaves the tail unwritten, and the whole block is sent to the
  // peer.
  BYTE* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, length));
  if (!out)
    return kGeneralFailure;
  // The count keeps its sign here, as that is how the port tells an exact read from one of at most
  // that many bytes.
  const int got = session.port->Read(reinterpret_cast<char*>(out + 4), count);
  Put32(out, got);
  if (size)
    *size = length;
  if (block)
    *block = out;
  else
    LocalFree(out);
  return kDone;
}

__declspec(dllexport) HRESULT RAPI_GetSpeed(DWORD, BYTE*, DWORD* size, BYTE** block, IRAPIStream*)
{
  HRESULT r = PortCallStart(size, block);
  return r != kDone ? r : Answer(session.port->GetSpeed(), size, block);
}

__declspec(dllexport) HRESULT RAPI_Block(DWORD, BYTE*, DWORD* size, BYTE** block, IRAPIStream*)
{
  HRESULT r = PortCallStart(size, block);
  return r != kDone ? r : Answer(session.port->GetMaxBlock(), size, block);
}

// Touches neither the port nor the output arguments, so kDone shows only that the extension can be
// invoked, not that a port is open.
__declspec(dllexport) HRESULT RAPI_CheckDeviceConnection(DWORD, BYTE*, DWORD*, BYTE**, IRAPIStream*) { return kDone; }

}  // extern "C"
