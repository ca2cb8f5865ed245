// The desktop side: one connection per process to the device's host.
#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "RapiWire.h"
#include "rapi/RapiServer.h"
#include "win/error.h"
#include "win/handle.h"
#include "win/heap.h"
#include "win/rapi.h"
#include "win/sync.h"

using rapi::wire::Op;

namespace {

// Not a device at all; the device's answer came too late or was not one.
constexpr HRESULT kNoDevice = static_cast<HRESULT>(0x80070002);
constexpr HRESULT kBadPeer = static_cast<HRESULT>(0x8007000D);
// The link broke (or was never up) during a call.
constexpr HRESULT kLinkFailed = static_cast<HRESULT>(0x800700E9);
// These wrap a system error code in the low 16 bits: 0x80070057 holds 0x57, which is 87,
// ERROR_INVALID_PARAMETER. This one answers calls made while no connection is up: before
// initialising, during the handshake, or after a break.
constexpr HRESULT kNotInitialised = static_cast<HRESULT>(0x8007048F);
constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80070057);
constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000E);

// Two locks with different spans: setup covers a whole initialisation or shutdown, lock covers one
// request with its reply. Where both are needed, setup is taken first. The handshake thread takes
// only lock, because Disconnect joins it while setup is held and would otherwise wait for ever.
struct Connection {
  std::mutex lock;  // one call at a time
  std::mutex setup;
  int fd = -1;
  // Set once the device has answered the greeting, cleared when the link breaks. After a break fd
  // stays open until Disconnect closes it, so calls test both.
  bool up = false;
  std::thread handshake;
  // Stream-mode invokes still running on the device: their own links and
  // the threads that take their replies.
  std::mutex streamLock;
  // Each descriptor stays here, open, until EndStreams closes it, even when its reply has long
  // arrived.
  std::vector<int> streamFds;
  std::vector<std::thread> streamReaders;
  // Manual-reset event handed to the caller in the record. It belongs to the connection, which
  // closes it at the next initialisation or at CeRapiUninit.
  HANDLE event = nullptr;
  std::filesystem::path socketOverride;
};

void Disconnect(Connection& c);

// The process's connection ends with the process; the threads it still
// runs are joined first.
struct ProcessConnection : Connection {
  ~ProcessConnection() { Disconnect(*this); }
};

Connection& Link()
{
  static ProcessConnection connection;
  return connection;
}

// Set from each reply that arrives, so a successful call resets it to 0. A call whose link failed
// leaves the older code here, which is why rapiError has to be looked at first.
thread_local DWORD lastError = 0;
thread_local HRESULT rapiError = 0;

// The override wins, then a non-empty RAPI_SOCKET, then the default; an empty variable counts as
// unset.
std::filesystem::path SocketPath()
{
  Connection& c = Link();
  if (!c.socketOverride.empty())
    return c.socketOverride;
  if (const char* env = std::getenv("RAPI_SOCKET"); env && *env)
    return env;
  return rapi::DefaultSocketPath();
}

// The socket's folder is the user's own and closed to others, so that no
// one else can have put a host there.
bool PrivateFolder(const std::filesystem::path& socket)
{
  struct stat info {};
  if (::stat(socket.parent_path().c_str(), &info) != 0)
    return false;
  // No permission bit may be set for group or others: mode 0700 passes, while 0750 leaves 050
  // after the mask and is refused.
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Gives a connected socket that the caller must close, or -1 with the reason in result. No byte is
// sent before the peer's user has been checked; the caller still has to greet the host.
int Dial(HRESULT& result)
{
  const std::filesystem::path path = SocketPath();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating zero, as strcpy below relies on it: with the
  // 108-byte sun_path of Linux, 107 bytes fit and 108 are refused.
  if (path.native().size() >= sizeof address.sun_path || !PrivateFolder(path)) {
    result = kNoDevice;
    return -1;
  }
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0)
      ::close(fd);
    result = kNoDevice;
    return -1;
  }
  if (!rapi::wire::PeerIsSameUser(fd)) {
    ::close(fd);
    result = kBadPeer;
    return -1;
  }
  return fd;
}

// The protocol named and the device's answer awaited.
HRESULT Greet(int fd)
{
  rapi::wire::Writer hello;
  hello.U8(static_cast<uint8_t>(Op::Hello));
  hello.U32(rapi::wire::kMagic);
  hello.U32(rapi::wire::kVersion);
  std::vector<uint8_t> reply;
  if (!rapi::wire::SendFrame(fd, hello.Data()) || !rapi::wire::ReceiveFrame(fd, reply))
    return kNoDevice;
  rapi::wire::Reader in(reply);
  const uint32_t error = in.U32();
  // The magic is read only when the error is 0, as the operands are evaluated from left to right.
  // A host that refuses the greeting therefore gives kBadPeer, while one that does not answer
  // gives kNoDevice above.
  if (!in.Ok() || error != 0 || in.U32() != rapi::wire::kMagic)
    return kBadPeer;
  return S_OK;
}

// Runs on its own thread so that CeRapiInitEx can return at once. The greeting is exchanged
// without the lock; up is still false then, which keeps other calls from reading the answer off
// the same socket. The caller's record must stay valid until the event is signalled.
void Handshake(RAPIINIT* record, int fd, HANDLE event)
{
  const HRESULT result = Greet(fd);
  Connection& c = Link();
  {
    std::lock_guard<std::mutex> hold(c.lock);
    c.up = result == S_OK;
  }
  // The result is stored before the event is set, since a waiter reads it, and may give up the
  // record, as soon as it wakes.
  record->hrRapiInit = result;
  SetEvent(event);
}

// Shutting a socket down wakes the reader blocked on it, so the joins can end. The descriptors are
// closed only after the joins; closed earlier, a number could be reused by another socket while a
// reader still received on it.
void EndStreams(Connection& c)
{
  std::vector<std::thread> readers;
  {
    std::lock_guard<std::mutex> hold(c.streamLock);
    for (int fd : c.streamFds)
      ::shutdown(fd, SHUT_RDWR);
    readers.swap(c.streamReaders);
  }
  for (auto& t : readers)
    t.join();
  std::lock_guard<std::mutex> hold(c.streamLock);
  for (int fd : c.streamFds)
    ::close(fd);
  c.streamFds.clear();
}

// The order matters. The shutdown makes a greeting or a call that is waiting for the device fail
// at once. The handshake is joined before lock is taken, because that thread needs the lock to
// store its outcome, and the close comes last, when no call can be using the descriptor. With
// nothing connected this does nothing harmful, so it also serves before a first initialisation.
void Disconnect(Connection& c)
{
  if (c.fd >= 0)
    ::shutdown(c.fd, SHUT_RDWR);
  if (c.handshake.joinable())
    c.handshake.join();
  EndStreams(c);
  std::lock_guard<std::mutex> hold(c.lock);
  if (c.fd >= 0)
    ::close(c.fd);
  c.fd = -1;
  c.up = false;
}

// One request and its reply, on the process's connection or, for an
// extension call, on a connection of its own: an extension may block for as
// long as its session runs (the device serves each call on a thread of its
// own), and the other calls must go on meanwhile. The reply's device error
// becomes this thread's last error; a link that failed sets the link error.
class Reply {
public:
  // The lock is held from the request to the end of its reply. Replies carry no request number
  // here, so this is what pairs them; a slow call makes the others wait.
  bool Send(rapi::wire::Writer& request)
  {
    rapiError = 0;
    Connection& c = Link();
    std::lock_guard<std::mutex> hold(c.lock);
    if (!c.up || c.fd < 0) {
      rapiError = kNotInitialised;
      return false;
    }
    if (!rapi::wire::SendFrame(c.fd, request.Data()) || !rapi::wire::ReceiveFrame(c.fd, body_)) {
      // A broken link stays broken until the next initialisation.
      c.up = false;
      rapiError = kLinkFailed;
      return false;
    }
    return Received();
  }
  // The process's connection is only tested for being up, and its lock is released before
  // dialling, so a long extension call does not hold up file calls. The new socket needs its own
  // greeting. Any failure on it is reported as kLinkFailed, whatever Dial said, and leaves the
  // process's connection up.
  bool SendAlone(rapi::wire::Writer& request)
  {
    rapiError = 0;
    {
      Connection& c = Link();
      std::lock_guard<std::mutex> hold(c.lock);
      if (!c.up || c.fd < 0) {
        rapiError = kNotInitialised;
        return false;
      }
    }
    HRESULT dialled = S_OK;
    const int fd = Dial(dialled);
    const bool sent = fd >= 0 && Greet(fd) == S_OK && rapi::wire::SendFrame(fd, request.Data()) &&
                      rapi::wire::ReceiveFrame(fd, body_);
    if (fd >= 0)
      ::close(fd);
    if (!sent) {
      rapiError = kLinkFailed;
      return false;
    }
    return Received();
  }
  // Sent on a link of its own whose reply is not waited for.
  bool SendStream(rapi::wire::Writer& request)
  {
    rapiError = 0;
    Connection& c = Link();
    {
      std::lock_guard<std::mutex> hold(c.lock);
      if (!c.up || c.fd < 0) {
        rapiError = kNotInitialised;
        return false;
      }
    }
    HRESULT dialled = S_OK;
    const int fd = Dial(dialled);
    if (fd < 0 || Greet(fd) != S_OK || !rapi::wire::SendFrame(fd, request.Data())) {
      if (fd >= 0)
        ::close(fd);
      rapiError = kLinkFailed;
      return false;
    }
    // Descriptor and reader are added under one hold of the lock, so EndStreams finds both or
    // neither. The thread does nothing but take the reply off the link. The device error is not
    // read, so lastError keeps its value and reader stays empty after this call.
    std::lock_guard<std::mutex> hold(c.streamLock);
    c.streamFds.push_back(fd);
    c.streamReaders.emplace_back([fd] {
      std::vector<uint8_t> ignored;
      rapi::wire::ReceiveFrame(fd, ignored);
    });
    return true;
  }
  // The reply was read through; a short one counts as a failed link.
  bool Whole()
  {
    if (reader->Ok())
      return true;
    rapiError = kLinkFailed;
    return false;
  }

  // Empty until Send or SendAlone has returned true; it must not be used before that.
  std::optional<rapi::wire::Reader> reader;

private:
  // Every reply begins with the device's error code. Reading it here leaves the reader at the
  // first field of the call's own answer, and true only says that a reply came, not that the
  // device did what was asked.
  bool Received()
  {
    reader.emplace(body_);
    lastError = reader->U32();
    return true;
  }
  std::vector<uint8_t> body_;
};

// The device's id 0 means no handle and becomes INVALID_HANDLE_VALUE. Other ids travel as the
// handle's value itself: 5 becomes a handle of value 5, and FromHandle gives 5 back.
HANDLE ToHandle(uint32_t id) { return id == 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(uintptr_t{id}); }
uint32_t FromHandle(HANDLE h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The record's bytes are laid over the structure as they come. A shorter record leaves the
// remaining fields zero, a longer one is cut off at the structure's size.
void FillRecord(std::string_view bytes, LPCE_FIND_DATA data)
{
  std::memset(data, 0, sizeof *data);
  const size_t n = std::min(bytes.size(), sizeof *data);
  std::memcpy(data, bytes.data(), n);
}

}  // namespace

namespace rapi {

// Used from the next Dial on: an open connection stays on its socket, while the next extension
// call, which dials for itself, already goes to the new path.
void SetDesktopSocketPath(const std::filesystem::path& path)
{
  Connection& c = Link();
  std::lock_guard<std::mutex> hold(c.setup);
  c.socketOverride = path;
}

}  // namespace rapi

extern "C" {

// S_OK only says that the attempt was started; the outcome is in the record's hrRapiInit once its
// event is set. An earlier connection is ended first, with its streams.
HRESULT WINAPI CeRapiInitEx(RAPIINIT* pRapiInit)
{
  if (!pRapiInit || pRapiInit->cbSize != sizeof(RAPIINIT))
    return kInvalidArgument;
  Connection& c = Link();
  std::lock_guard<std::mutex> hold(c.setup);
  Disconnect(c);
  // Closed only after Disconnect has joined the handshake, which would otherwise signal a closed
  // handle.
  if (c.event)
    CloseHandle(c.event);
  c.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  pRapiInit->heRapiInit = c.event;
  pRapiInit->hrRapiInit = S_OK;
  HRESULT dialled = S_OK;
  c.fd = Dial(dialled);
  if (c.fd < 0) {
    // No device: the event tells so at once.
    pRapiInit->hrRapiInit = dialled;
    SetEvent(c.event);
    return S_OK;
  }
  c.handshake = std::thread(Handshake, pRapiInit, c.fd, c.event);
  return S_OK;
}

// The record lives on this stack frame. That is sound because the wait ends only after its last
// write, on either path: a failed dial or a finished handshake.
HRESULT WINAPI CeRapiInit()
{
  RAPIINIT record{sizeof(RAPIINIT), nullptr, S_OK};
  const HRESULT started = CeRapiInitEx(&record);
  if (started != S_OK)
    return started;
  WaitForSingleObject(record.heRapiInit, INFINITE);
  return record.hrRapiInit;
}

HRESULT WINAPI CeRapiUninit()
{
  Connection& c = Link();
  std::lock_guard<std::mutex> hold(c.setup);
  // An initialisation that found no device still leaves an event, so the first call after it
  // returns S_OK and a second one reports that nothing was open.
  const bool wasOpen = c.fd >= 0 || c.event != nullptr;
  Disconnect(c);
  if (c.event)
    CloseHandle(c.event);
  c.event = nullptr;
  return wasOpen ? S_OK : static_cast<HRESULT>(0x8007048F);
}

HRESULT WINAPI CeRapiGetError() { return rapiError; }
DWORD WINAPI CeGetLastError() { return lastError; }

// A handle of 0 means that the search found nothing or was refused, with the reason in
// CeGetLastError. Whole is still called then, for its side effect: a reply cut short must show as
// a link error rather than as an empty search.
HANDLE WINAPI CeFindFirstFile(LPCWSTR lpFileName, LPCE_FIND_DATA lpFindFileData)
{
  rapi::wire::Writer request;
  request.U8(static_cast<uint8_t>(Op::FindFirst));
  request.Text(Text(lpFileName));
  Reply reply;
  if (!reply.Send(request))
    return INVALID_HANDLE_VALUE;
  const uint32_t handle = reply.reader->U32();
  if (handle == 0)
    return reply.Whole(), INVALID_HANDLE_VALUE;
  const std::string_view record = reply.reader->Bytes();
  if (!reply.Whole())
    return INVALID_HANDLE_VALUE;
  if (lpFindFileData)
    FillRecord(record, lpFindFileData);
  return ToHandle(handle);
}

BOOL WINAPI CeFindNextFile(HANDLE hFindFile, LPCE_FIND_DATA lpFindFileData)
{
  rapi::wire::Writer request;
  request.U8(static_cast<uint8_t>(Op::FindNext));
  request.U32(FromHandle(hFindFile));
  Reply reply;
  if (!reply.Send(request))
    return FALSE;
  // A zero byte ends the search, and no record is read after it; the device's error tells the end
  // from a failure.
  if (reply.reader->U8() == 0)
    return reply.Whole(), FALSE;
  const std::string_view record = reply.reader->Bytes();
  if (!reply.Whole())
    return FALSE;
  if (lpFindFileData)
    FillRecord(record, lpFindFileData);
  return TRUE;
}

namespace {

// A call on a handle that answers whether it was done.
BOOL HandleCall(Op op, HANDLE handle)
{
  rapi::wire::Writer request;
  request.U8(static_cast<uint8_t>(op));
  request.U32(FromHandle(handle));
  Reply reply;
  if (!reply.Send(request))
    return FALSE;
  // The answer is read before Whole is asked, since Whole judges the reads made so far.
  const bool done = reply.reader->U8() != 0;
  return reply.Whole() && done;
}

}  // namespace

BOOL WINAPI CeFindClose(HANDLE hFindFile) { return HandleCall(Op::FindEnd, hFindFile); }

// Only the path, the access and the disposition travel to the device; sharing, security, flags and
// template are ignored.
HANDLE WINAPI CeCreateFile(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                           DWORD dwCreationDisposition, DWORD, HANDLE)
{
  rapi::wire::Writer request;
  request.U8(static_cast<uint8_t>(Op::Open));
  request.Text(Text(lpFileName));
  request.U32(dwDesiredAccess);
  request.U32(dwCreationDisposition);
  Reply reply;
  if (!reply.Send(request))
    return INVALID_HANDLE_VALUE;
  const uint32_t handle = reply.reader->U32();
  if (!reply.Whole())
    return INVALID_HANDLE_VALUE;
  return ToHandle(handle);
}

// Asks for the rest until the count is reached or a reply brings less than kMaxRead, which marks
// the end of the file. If kMaxRead were 100, a read of 250 would fetch 100, 100 and 50. When a
// later part fails the call returns FALSE, but the count still tells how many bytes are in the
// buffer. A read of 0 bytes is sent once too, so the device can still refuse the handle.
BOOL WINAPI CeReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                       LPOVERLAPPED)
{
  if (lpNumberOfBytesRead)
    *lpNumberOfBytesRead = 0;
  auto* into = static_cast<uint8_t*>(lpBuffer);
  DWORD done = 0;
  // A read larger than one reply holds comes in several.
  do {
    rapi::wire::Writer request;
    request.U8(static_cast<uint8_t>(Op::Read));
    request.U32(FromHandle(hFile));
    request.U32(nNumberOfBytesToRead - done);
    Reply reply;
    if (!reply.Send(request))
      return FALSE;
    const bool ok = reply.reader->U8() != 0;
    const std::string_view data = reply.reader->Bytes();
    if (!reply.Whole() || !ok)
      return FALSE;
    // Never more than the room left, even if the device sends more than was asked for.
    const size_t n = std::min<size_t>(data.size(), nNumberOfBytesToRead - done);
    if (n > 0)
      std::memcpy(into + done, data.data(), n);
    done += static_cast<DWORD>(n);
    if (lpNumberOfBytesRead)
      *lpNumberOfBytesRead = done;
    if (n < rapi::wire::kMaxRead)
      break;
  } while (done < nNumberOfBytesToRead);
  return TRUE;
}

// Everything goes in a single request. The device may store less than was given, so the caller has
// to compare the count; it is filled in even when the device reports a failure.
BOOL WINAPI CeWriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                        LPOVERLAPPED)
{
  if (lpNumberOfBytesWritten)
    *lpNumberOfBytesWritten = 0;
  rapi::wire::Writer request;
  request.U8(static_cast<uint8_t>(Op::Write));
  request.U32(FromHandle(hFile));
  request.Bytes(lpBuffer, nNumberOfBytesToWrite);
  Reply reply;
  if (!reply.Send(request))
    return FALSE;
  const bool ok = reply.reader->U8() != 0;
  const uint32_t written = reply.reader->U32();
  if (!reply.Whole())
    return FALSE;
  if (lpNumberOfBytesWritten)
    *lpNumberOfBytesWritten = std::min(written, nNumberOfBytesToWrite);
  return ok ? TRUE : FALSE;
}

// Only the signed 32-bit distance is sent. The high part is not passed on and reads 0 afterwards,
// also when the call fails.
DWORD WINAPI CeSetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
  if (lpDistanceToMoveHigh)
    *lpDistanceToMoveHigh = 0;
  rapi::wire::Writer request;
  request.U8(static_cast<uint8_t>(Op::Seek));
  request.U32(FromHandle(hFile));
  request.I32(lDistanceToMove);
  request.U32(dwMoveMethod);
  Reply reply;
  if (!reply.Send(request))
    return 0xFFFFFFFFu;
  const uint32_t position = reply.reader->U32();
  if (!reply.Whole())
    return 0xFFFFFFFFu;
  return position;
}

BOOL WINAPI CeCloseHandle(HANDLE hObject) { return HandleCall(Op::Close, hObject); }

// The size comes as two halves: 5368709120 bytes, 0x140000000, give a high part of 1 and
// 0x40000000 as the result. On failure the high part is left as it was.
DWORD WINAPI CeGetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
  rapi::wire::Writer request;
  request.U8(static_cast<uint8_t>(Op::FileSize));
  request.U32(FromHandle(hFile));
  Reply reply;
  if (!reply.Send(request))
    return 0xFFFFFFFFu;
  const uint32_t low = reply.reader->U32();
  const uint32_t high = reply.reader->U32();
  if (!reply.Whole())
    return 0xFFFFFFFFu;
  if (lpFileSizeHigh)
    *lpFileSizeHigh = high;
  return low;
}

namespace {

// A call on paths that answers with the device's error code alone.
BOOL PathCall(Op op, LPCWSTR first, LPCWSTR second)
{
  rapi::wire::Writer request;
  request.U8(static_cast<uint8_t>(op));
  request.Text(Text(first));
  if (op == Op::Rename)
    request.Text(Text(second));
  Reply reply;
  if (!reply.Send(request))
    return FALSE;
  // Send has just stored the device's code in lastError, and a code of 0 is the only sign of
  // success in these replies.
  return lastError == 0 ? TRUE : FALSE;
}

}  // namespace

BOOL WINAPI CeCreateDirectory(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
  return PathCall(Op::MakeFolder, lpPathName, nullptr);
}

BOOL WINAPI CeDeleteFile(LPCWSTR lpFileName) { return PathCall(Op::Remove, lpFileName, nullptr); }

BOOL WINAPI CeMoveFile(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName)
{
  return PathCall(Op::Rename, lpExistingFileName, lpNewFileName);
}

// A failed link returns the same code that CeRapiGetError gives; otherwise the result is the
// export's own. To tell them apart, look at CeRapiGetError, which is 0 whenever the reply arrived
// whole.
HRESULT WINAPI CeRapiInvoke(LPCWSTR pDllPath, LPCWSTR pFunctionName, DWORD cbInput, BYTE* pInput, DWORD* pcbOutput,
                            BYTE** ppOutput, IRAPIStream** ppIRAPIStream, DWORD)
{
  if (ppIRAPIStream)
    *ppIRAPIStream = nullptr;
  if (pcbOutput)
    *pcbOutput = 0;
  if (ppOutput)
    *ppOutput = nullptr;
  rapi::wire::Writer request;
  request.U8(static_cast<uint8_t>(Op::Invoke));
  request.Text(Text(pDllPath));
  const std::u16string function = Text(pFunctionName);
  std::string narrow;
  // The export's name goes out in single bytes; a character outside ASCII becomes '?'.
  for (char16_t ch : function)
    narrow.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
  request.Bytes(narrow.data(), narrow.size());
  request.Bytes(pInput, pInput ? cbInput : 0);
  // Freed once the block is in the request and before anything is sent, so the caller has given it
  // up on every path, failures included. It must not be touched after the call.
  if (pInput)
    LocalFree(pInput);  // the input block belongs to the call, as on the device's API
  Reply reply;
  if (ppIRAPIStream) {
    if (!reply.SendStream(request))
      return rapiError;
    // One record shared by all stream invokes, so the pointer does not identify a call and must
    // not be freed.
    static IRAPIStream stream{0};
    *ppIRAPIStream = &stream;
    return S_OK;
  }
  if (!reply.SendAlone(request))
    return rapiError;
  const HRESULT result = reply.reader->I32();
  const bool hasOutput = reply.reader->U8() != 0;
  const std::string_view output = reply.reader->Bytes();
  if (!reply.Whole())
    return rapiError;
  if (hasOutput && ppOutput) {
    // An empty output still gets a block of one byte: the caller sees a non-null pointer with a
    // count of 0 and frees it like any other.
    auto* block = static_cast<BYTE*>(LocalAlloc(0, output.empty() ? 1 : output.size()));
    if (!block)
      return kOutOfMemory;
    std::memcpy(block, output.data(), output.size());
    *ppOutput = block;
    if (pcbOutput)
      *pcbOutput = static_cast<DWORD>(output.size());
  }
  return result;
}

namespace {

// Keys travel as the low 32 bits of their value. Unlike ToHandle, ToKey turns id 0 into a null
// key.
uint32_t FromKey(HKEY key) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)); }
HKEY ToKey(uint32_t id) { return reinterpret_cast<HKEY>(uintptr_t{id}); }

// A registry request on a key; false (with the result to return) when the
// link failed or the reply was short.
struct RegistryReply {
  Reply reply;
  // Stands until the device's result replaces it, so a request that could not be sent returns
  // ERROR_GEN_FAILURE without further code in the callers.
  LONG result = ERROR_GEN_FAILURE;
  bool Send(rapi::wire::Writer& request)
  {
    if (!reply.Send(request))
      return false;
    result = reply.reader->I32();
    return reply.reader->Ok();
  }
  bool Whole()
  {
    if (reply.Whole())
      return true;
    result = ERROR_GEN_FAILURE;
    return false;
  }
};

// Fills the request's start; no class is returned, as these functions have
// C linkage.
void StartRegistryRequest(rapi::wire::Writer& request, Op op, HKEY key)
{
  request.U8(static_cast<uint8_t>(op));
  request.U32(FromKey(key));
}

// Open and create share one reply layout: the key's id, then the disposition. Both are read for
// either call, and open passes no place for the second. The caller's key is null unless the device
// reports success.
LONG OpenOrCreate(Op op, HKEY key, LPCWSTR sub, PHKEY result, LPDWORD disposition)
{
  if (result)
    *result = nullptr;
  rapi::wire::Writer request;
  StartRegistryRequest(request, op, key);
  request.Text(Text(sub));
  RegistryReply reply;
  if (!reply.Send(request))
    return reply.result;
  const uint32_t id = reply.reply.reader->U32();
  const uint32_t made = reply.reply.reader->U32();
  if (!reply.Whole())
    return reply.result;
  if (reply.result == ERROR_SUCCESS && result)
    *result = ToKey(id);
  if (disposition)
    *disposition = made;
  return reply.result;
}

}  // namespace

LONG WINAPI CeRegOpenKeyEx(HKEY hKey, LPCWSTR lpszSubKey, DWORD, REGSAM, PHKEY phkResult)
{
  return OpenOrCreate(Op::RegOpen, hKey, lpszSubKey, phkResult, nullptr);
}

LONG WINAPI CeRegCreateKeyEx(HKEY hKey, LPCWSTR lpszSubKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                             PHKEY phkResult, LPDWORD lpdwDisposition)
{
  return OpenOrCreate(Op::RegCreate, hKey, lpszSubKey, phkResult, lpdwDisposition);
}

LONG WINAPI CeRegCloseKey(HKEY hKey)
{
  rapi::wire::Writer request;
  StartRegistryRequest(request, Op::RegClose, hKey);
  RegistryReply reply;
  // The return value is not needed: result already holds the device's answer, or ERROR_GEN_FAILURE
  // when the link failed.
  reply.Send(request);
  return reply.result;
}

LONG WINAPI CeRegDeleteKey(HKEY hKey, LPCWSTR lpszSubKey)
{
  rapi::wire::Writer request;
  StartRegistryRequest(request, Op::RegRemoveKey, hKey);
  request.Text(Text(lpszSubKey));
  RegistryReply reply;
  reply.Send(request);
  return reply.result;
}

LONG WINAPI CeRegQueryInfoKey(HKEY hKey, LPWSTR, LPDWORD lpcbClass, LPDWORD, LPDWORD lpcSubKeys,
                              LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                              LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                              PFILETIME lpftLastWriteTime)
{
  // Cleared before the request, so each output has a defined value even when the call fails.
  for (LPDWORD zero : {lpcbClass, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen, lpcValues, lpcbMaxValueNameLen,
                       lpcbMaxValueLen, lpcbSecurityDescriptor})
    if (zero)
      *zero = 0;
  if (lpftLastWriteTime)
    *lpftLastWriteTime = FILETIME{};
  rapi::wire::Writer request;
  StartRegistryRequest(request, Op::RegQueryInfo, hKey);
  RegistryReply reply;
  if (!reply.Send(request))
    return reply.result;
  // The three numbers must be read in this order; the middle one goes to lpcbMaxSubKeyLen.
  const uint32_t subkeys = reply.reply.reader->U32();
  const uint32_t longest = reply.reply.reader->U32();
  const uint32_t values = reply.reply.reader->U32();
  if (!reply.Whole() || reply.result != ERROR_SUCCESS)
    return reply.result;
  if (lpcSubKeys)
    *lpcSubKeys = subkeys;
  if (lpcbMaxSubKeyLen)
    *lpcbMaxSubKeyLen = longest;
  if (lpcValues)
    *lpcValues = values;
  return reply.result;
}

// *lpcbName is changed only on success, and then holds the length without the NUL: "Run" needs a
// room of 4 and gives 3. A loop over the index must therefore restore the room before each call,
// or later names may not fit.
LONG WINAPI CeRegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcbName, LPDWORD, LPWSTR, LPDWORD,
                           PFILETIME)
{
  if (!lpName || !lpcbName || *lpcbName == 0)
    return ERROR_INVALID_PARAMETER;
  rapi::wire::Writer request;
  StartRegistryRequest(request, Op::RegEnumKey, hKey);
  request.U32(dwIndex);
  request.U32(*lpcbName);
  RegistryReply reply;
  if (!reply.Send(request))
    return reply.result;
  const std::u16string name = reply.reply.reader->Text();
  if (!reply.Whole() || reply.result != ERROR_SUCCESS)
    return reply.result;
  // The name and its NUL must fit the caller's room.
  if (name.size() + 1 > *lpcbName)
    return ERROR_MORE_DATA;
  std::copy(name.begin(), name.end(), lpName);
  lpName[name.size()] = u'\0';
  *lpcbName = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// A null lpData asks for the size: room 0 is sent, and the device's ERROR_MORE_DATA is turned into
// success. A value of 10 bytes then gives ERROR_SUCCESS with 10 in *lpcbData, ready for a second
// call with a buffer.
LONG WINAPI CeRegQueryValueEx(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
  rapi::wire::Writer request;
  StartRegistryRequest(request, Op::RegQueryValue, hKey);
  request.Text(Text(lpValueName));
  request.U32(lpData && lpcbData ? *lpcbData : 0);
  RegistryReply reply;
  if (!reply.Send(request))
    return reply.result;
  const uint32_t type = reply.reply.reader->U32();
  const uint32_t size = reply.reply.reader->U32();
  const std::string_view data = reply.reply.reader->Bytes();
  if (!reply.Whole())
    return reply.result;
  if (lpType)
    *lpType = type;
  // Without a buffer the size alone was asked for.
  LONG result = reply.result;
  if (result == ERROR_MORE_DATA && !lpData)
    result = ERROR_SUCCESS;
  if (lpcbData)
    *lpcbData = size;
  if (result == ERROR_SUCCESS && lpData)
    std::memcpy(lpData, data.data(), std::min<size_t>(data.size(), size));
  return result;
}

LONG WINAPI CeRegSetValueEx(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, LPBYTE lpData, DWORD cbData)
{
  rapi::wire::Writer request;
  StartRegistryRequest(request, Op::RegSetValue, hKey);
  request.Text(Text(lpValueName));
  request.U32(dwType);
  // A null lpData stores an empty value, whatever cbData says.
  request.Bytes(lpData, lpData ? cbData : 0);
  RegistryReply reply;
  reply.Send(request);
  return reply.result;
}

BOOL WINAPI CeCreateProcess(LPCWSTR lpApplicationName, LPCWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                            LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPWSTR, LPSTARTUPINFOW,
                            LPPROCESS_INFORMATION lpProcessInformation)
{
  if (lpProcessInformation)
    *lpProcessInformation = PROCESS_INFORMATION{};
  rapi::wire::Writer request;
  request.U8(static_cast<uint8_t>(Op::StartProgram));
  request.Text(Text(lpApplicationName));
  request.Text(Text(lpCommandLine));
  Reply reply;
  if (!reply.Send(request))
    return FALSE;
  const uint32_t process = reply.reader->U32();
  const uint32_t thread = reply.reader->U32();
  // A reply can arrive whole and still carry the device's refusal, so both are tested before the
  // handles are given out.
  if (!reply.Whole() || lastError != 0)
    return FALSE;
  if (lpProcessInformation) {
    // Only the two handles are filled in; the other members keep the zeros set at the start.
    lpProcessInformation->hProcess = ToHandle(process);
    lpProcessInformation->hThread = ToHandle(thread);
  }
  return TRUE;
}

}  // extern "C"
