// The remote API against a connection host served in this process.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "RapiWire.h"
#include "rapi/RapiServer.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/heap.h"
#include "win/rapi.h"
#include "win/registry.h"
#include "win/sync.h"

namespace {

namespace fs = std::filesystem;

// A device export that runs until the test lets it end.
std::atomic<bool> releaseBlocked{false};
// Raised by the host's invoke callback and read by the test's own thread, hence atomic. It is a
// global that outlives the fixture, so a test that uses it sets it back to zero first.
std::atomic<int> blockedCalls{0};

// Polls every 2 ms and gives up silently after ten seconds. Nothing is returned, so a test that
// depends on the condition has to check it again afterwards.
template <typename Condition>
void WaitUntil(Condition done)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Serves a device from a temporary folder and points the client calls at its socket. Host and
// client share one process, so a test can steer the host through server while it makes calls as
// the desktop would.
class RapiTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The process id keeps test programs running side by side apart. Tests within one process get
    // the same folder again, which is why TearDown has to remove it.
    base = fs::temp_directory_path() / ("rapi_test_" + std::to_string(::getpid()));
    fs::create_directories(base / "root" / "Hard Disk" / "Data");
    fs::create_directories(base / "outside");
    // A sibling of root that really exists, so a path climbing out of the root fails because it is
    // refused and not because its target is missing.
    std::ofstream(base / "outside" / "secret.txt") << "secret";
    std::ofstream(base / "root" / "Hard Disk" / "Data" / "A.sor") << "trace";
    // The device's registry (the host serves this process's own).
    win::SetRegistryHive(base / "device.hive");
    rapi::RapiServer::Options options;
    options.root = base / "root";
    options.socketPath = base / "sock" / "rapi.sock";
    // Stands in for the device's exports. Echo in echo.dll gives result 0, any other pair -1, and
    // the output is the input with one byte added: {1, 2} comes back as {1, 2, 0x2A}.
    options.invoke = [](const std::u16string& library, const std::string& function, std::vector<uint8_t> input) {
      rapi::InvokeReply reply;
      if (function == "Block") {
        // Counted before the wait, so a non-zero count tells the test that the export is running
        // and has not yet been let go.
        ++blockedCalls;
        while (!releaseBlocked)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      reply.result = library == u"\\Windows\\echo.dll" && function == "Echo" ? 0 : -1;
      reply.hasOutput = true;
      reply.output = std::move(input);
      reply.output.push_back(0x2A);
      return reply;
    };
    // Returns an error code, with 0 for a started program. The request is recorded before the
    // outcome is chosen, so failed starts appear in the list too.
    options.createProcess = [this](const std::u16string& program, const std::u16string& commandLine) -> DWORD {
      started.push_back(program + u"|" + commandLine);
      return program == u"\\Windows\\missing.exe" ? ERROR_FILE_NOT_FOUND : 0;
    };
    server = std::make_unique<rapi::RapiServer>(options);
    std::string why;
    // A fatal failure here makes the framework skip the test body but still run TearDown, so the
    // folders are removed even when the host does not start.
    ASSERT_TRUE(server->Start(&why)) << why;
    rapi::SetDesktopSocketPath(server->SocketPath());
  }
  void TearDown() override
  {
    // The client lets go before the host it talks to is destroyed, and the files go last because
    // the host serves them. Tests that have already called CeRapiUninit reach it a second time
    // here.
    CeRapiUninit();
    server.reset();
    rapi::SetDesktopSocketPath({});
    fs::remove_all(base);
  }

  std::vector<std::u16string> started;

  // The record belongs to the fixture: a handshake that outlives the wait
  // still writes its result there (the caller keeps it until the event).
  HRESULT Connect(DWORD waitMs = 5000)
  {
    // Returns -1 when the call itself is refused, -2 when the event does not come in time, and
    // otherwise the handshake's result. The record starts with kUnset, so an event raised without
    // a result cannot pass for S_OK.
    init = RAPIINIT{sizeof(RAPIINIT), nullptr, kUnset};
    if (CeRapiInitEx(&init) != S_OK)
      return -1;
    if (WaitForSingleObject(init.heRapiInit, waitMs) != WAIT_OBJECT_0)
      return -2;
    return init.hrRapiInit;
  }

  static constexpr HRESULT kUnset = 0x1234;
  RAPIINIT init{};
  fs::path base;
  std::unique_ptr<rapi::RapiServer> server;
};

TEST_F(RapiTest, PathsAreFoundWithoutCaseAndNeverLeaveTheRoot)
{
  ASSERT_EQ(Connect(), S_OK);
  struct Case {
    const char16_t* path;
    bool opens;
    // Compared only when the open fails. A missing last name and a missing folder on the way give
    // different codes, and ".." is accepted as long as the path stays below the root.
    DWORD error;
  } cases[] = {
      {u"/Hard Disk/Data/A.sor", true, 0},
      {u"\\hard disk\\DATA\\a.SOR", true, 0},
      {u"/Hard Disk/Data/../Data/A.sor", true, 0},
      {u"/../outside/secret.txt", false, ERROR_ACCESS_DENIED},
      {u"/Hard Disk/../../outside/secret.txt", false, ERROR_ACCESS_DENIED},
      {u"/Hard Disk/Data/missing.sor", false, ERROR_FILE_NOT_FOUND},
      {u"/Hard Disk/Nowhere/x.sor", false, ERROR_PATH_NOT_FOUND},
      {u"/Hard Disk/Data/c:x", false, ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    HANDLE h = CeCreateFile(c.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << win::Utf16ToUtf8(c.path);
    if (h != INVALID_HANDLE_VALUE) {
      char buffer[16] = {};
      DWORD read = 0;
      EXPECT_TRUE(CeReadFile(h, buffer, sizeof buffer, &read, nullptr));
      // The buffer is larger than the five-byte file, so this also checks that the count reports
      // what was read and not what was asked for.
      EXPECT_EQ(std::string(buffer, read), "trace");
      EXPECT_TRUE(CeCloseHandle(h));
    } else {
      EXPECT_EQ(CeGetLastError(), c.error) << win::Utf16ToUtf8(c.path);
      // The two error sources are kept apart: a file the device refuses sets the device's last
      // error, while the link itself still reports success.
      EXPECT_EQ(CeRapiGetError(), S_OK);
    }
  }
}

TEST_F(RapiTest, ALinkToASymbolicLinkIsRefused)
{
  // The link's target exists and holds the file, so following the link would succeed. The test
  // expects the open to be denied and the link to be left out of the folder's listing.
  fs::create_directory_symlink(base / "outside", base / "root" / "out");
  ASSERT_EQ(Connect(), S_OK);
  HANDLE h = CeCreateFile(u"/out/secret.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CeGetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CE_FIND_DATA data{};
  HANDLE find = CeFindFirstFile(u"/*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // CeFindFirstFile has already delivered the first entry, so the list is seeded with it before
  // the loop asks for more.
  std::vector<std::u16string> names{data.cFileName};
  while (CeFindNextFile(find, &data))
    names.emplace_back(data.cFileName);
  CeFindClose(find);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Hard Disk"}));
}

TEST_F(RapiTest, WithoutAHostTheEventSaysThereIsNoDevice)
{
  server->Stop();
  const HRESULT result = Connect();
  EXPECT_NE(result, S_OK);
  // -2 would mean the event was never raised within the wait. With no host the event must still
  // come, carrying a failure.
  EXPECT_NE(result, -2);
  EXPECT_EQ(CeCreateFile(u"/Hard Disk/Data/A.sor", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_NE(CeRapiGetError(), S_OK);
}

TEST_F(RapiTest, ALateHandshakeKeepsTheEventDown)
{
  server->SetHandshakeDelay(400);
  // The wait of 50 ms ends well before the 400 ms handshake, so the event must still be down.
  EXPECT_EQ(Connect(50), -2);
  // Connect fills the same init record again, so the first attempt is closed before the second
  // begins.
  CeRapiUninit();
  server->SetHandshakeDelay(0);
  EXPECT_EQ(Connect(), S_OK);
}

TEST_F(RapiTest, ABrokenLinkIsALinkError)
{
  ASSERT_EQ(Connect(), S_OK);
  // Set after the handshake. The open that follows must still succeed, while the read of the
  // five-byte file must fail with a link error.
  server->FailLinkAfterBytes(2);
  HANDLE h = CeCreateFile(u"/Hard Disk/Data/A.sor", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buffer[16];
  DWORD read = 0;
  EXPECT_FALSE(CeReadFile(h, buffer, sizeof buffer, &read, nullptr));
  EXPECT_NE(CeRapiGetError(), S_OK);
  // It stays down until the next initialisation.
  EXPECT_FALSE(CeCloseHandle(h));
  EXPECT_NE(CeRapiGetError(), S_OK);
}

TEST_F(RapiTest, InvokeHandsTheBlocksThrough)
{
  ASSERT_EQ(Connect(), S_OK);
  auto* input = static_cast<BYTE*>(LocalAlloc(0, 2));
  input[0] = 1;
  input[1] = 2;
  DWORD size = 0;
  BYTE* output = nullptr;
  EXPECT_EQ(CeRapiInvoke(u"\\Windows\\echo.dll", u"Echo", 2, input, &size, &output, nullptr, 0), S_OK);
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(output[0], 1);
  EXPECT_EQ(output[2], 0x2A);
  // The output block belongs to the caller once the call returns, and is released with LocalFree.
  LocalFree(output);
}

TEST_F(RapiTest, AStreamInvokeReturnsWhileTheExportRuns)
{
  ASSERT_EQ(Connect(), S_OK);
  // Both globals may hold values from an earlier run in this process. A flag left true would let
  // the export end at once and prove nothing.
  releaseBlocked = false;
  blockedCalls = 0;
  IRAPIStream* stream = nullptr;
  // Size and output start with junk on purpose: the checks below show that a call given a stream
  // pointer resets both to zero and null.
  DWORD size = 7;
  BYTE* output = reinterpret_cast<BYTE*>(1);
  EXPECT_EQ(CeRapiInvoke(u"\\Windows\\echo.dll", u"Block", 0, nullptr, &size, &output, &stream, 0), S_OK);
  EXPECT_NE(stream, nullptr);
  EXPECT_EQ(output, nullptr);
  EXPECT_EQ(size, 0u);
  // The export is still running; other calls go on meanwhile.
  WaitUntil([] { return blockedCalls != 0; });
  EXPECT_EQ(blockedCalls.load(), 1);
  HANDLE h = CeCreateFile(u"/Hard Disk/Data/A.sor", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CeCloseHandle(h);
  // The export loops until this is set, so it must be reached before TearDown destroys the host.
  // The checks since the invoke are therefore EXPECT, which carries on after a failure, and not
  // ASSERT.
  releaseBlocked = true;
}

TEST_F(RapiTest, TheDeviceRegistryIsReadAndWritten)
{
  ASSERT_EQ(Connect(), S_OK);
  HKEY key = nullptr;
  DWORD made = 0;
  ASSERT_EQ(CeRegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RapiTest\\Apps", 0, nullptr, 0, 0, nullptr, &key, &made),
            ERROR_SUCCESS);
  EXPECT_EQ(made, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  HKEY sub = nullptr;
  ASSERT_EQ(CeRegCreateKeyEx(key, u"Reflect", 0, nullptr, 0, 0, nullptr, &sub, nullptr), ERROR_SUCCESS);
  const char16_t data[] = u"\\Hard Disk\\x.cab";
  // sizeof counts the closing NUL: 17 characters of two bytes make 34. The short query below must
  // report that size, and the final comparison relies on the NUL being stored.
  EXPECT_EQ(CeRegSetValueEx(sub, u"CabFile", 0, REG_SZ, (BYTE*)data, sizeof data), ERROR_SUCCESS);
  EXPECT_EQ(CeRegCloseKey(sub), ERROR_SUCCESS);
  ASSERT_EQ(CeRegCreateKeyEx(key, u"Other", 0, nullptr, 0, 0, nullptr, &sub, nullptr), ERROR_SUCCESS);
  CeRegCloseKey(sub);

  DWORD subkeys = 0;
  ASSERT_EQ(CeRegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 2u);
  char16_t name[8] = {};
  // An exact fit: "Reflect" has seven characters and its NUL makes eight. On return the length
  // leaves the NUL out. Reflect was made first yet stands at index 1, so the order is not that of
  // creation.
  DWORD length = 8;
  ASSERT_EQ(CeRegEnumKeyEx(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, length), u"Reflect");
  length = 3;
  EXPECT_EQ(CeRegEnumKeyEx(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA)
      << "the name and its NUL must fit";
  EXPECT_EQ(CeRegEnumKeyEx(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  // Opened in lower case although it was created as "Reflect": key names are matched without case.
  ASSERT_EQ(CeRegOpenKeyEx(key, u"reflect", 0, 0, &sub), ERROR_SUCCESS);
  BYTE value[64] = {};
  DWORD type = 0, bytes = 4;
  EXPECT_EQ(CeRegQueryValueEx(sub, u"CabFile", nullptr, &type, value, &bytes), ERROR_MORE_DATA);
  EXPECT_EQ(bytes, sizeof data) << "the size it needs";
  // The failed query has overwritten this with the size needed, so the buffer's real size is put
  // back before the retry.
  bytes = sizeof value;
  ASSERT_EQ(CeRegQueryValueEx(sub, u"CabFile", nullptr, &type, value, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(value)), data);
  CeRegCloseKey(sub);
  EXPECT_EQ(CeRegDeleteKey(key, u"Reflect"), ERROR_SUCCESS);
  EXPECT_NE(CeRegOpenKeyEx(key, u"Reflect", 0, 0, &sub), ERROR_SUCCESS);
  CeRegCloseKey(key);
  EXPECT_EQ(CeRegCloseKey(key), ERROR_INVALID_HANDLE) << "closed once";
  CeRapiUninit();
  EXPECT_EQ(CeRegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, 0, &sub), ERROR_GEN_FAILURE) << "no link";
}

TEST_F(RapiTest, DeviceProgramsStartWithTheirHandles)
{
  ASSERT_EQ(Connect(), S_OK);
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(
      CeCreateProcess(u"\\Windows\\reflect.exe", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_TRUE(CeCloseHandle(info.hProcess));
  EXPECT_TRUE(CeCloseHandle(info.hThread));
  EXPECT_FALSE(CeCloseHandle(info.hThread)) << "closed once";
  EXPECT_FALSE(
      CeCreateProcess(u"\\Windows\\missing.exe", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(CeGetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The command lines are empty, so each entry ends at the separator. The failed start is listed
  // as well, after the successful one.
  EXPECT_EQ(started, (std::vector<std::u16string>{u"\\Windows\\reflect.exe|", u"\\Windows\\missing.exe|"}));
}

TEST_F(RapiTest, ARestartTakesTheDeviceAwayAndBack)
{
  // A subfolder and a file, so that emptying the folder has to deal with both kinds of entry.
  fs::create_directories(base / "root" / "Temp" / "sub");
  std::ofstream(base / "root" / "Temp" / "Tarvex.dll") << "agent";
  ASSERT_EQ(Connect(), S_OK);
  // Off until the test has seen it off, however loaded the machine.
  rapi::RestartDevice(0, 3600 * 1000, u"\\Temp");
  WaitUntil([&] { return server->Offline(); });
  ASSERT_TRUE(server->Offline());
  HANDLE h = CeCreateFile(u"/Hard Disk/Data/A.sor", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "the connection ended";
  CeRapiUninit();
  EXPECT_NE(Connect(), S_OK) << "refused while off";
  CeRapiUninit();
  EXPECT_TRUE(fs::exists(base / "root" / "Temp"));
  EXPECT_TRUE(fs::is_empty(base / "root" / "Temp")) << "the RAM folder is emptied";
  EXPECT_TRUE(fs::exists(base / "root" / "Hard Disk" / "Data" / "A.sor"));
  // Ends the long offline time early, so the test need not sit through it.
  server->EndOffline();
  WaitUntil([&] { return !server->Offline(); });
  EXPECT_EQ(Connect(), S_OK) << "back";
}

}  // namespace

namespace {

// A bare connection to the host: the Hello frame when asked, then its answer.
int RawConnection(const fs::path& socketPath)
{
  // Makes the connection only and sends nothing. The caller owns the descriptor, greets the host
  // through Hello if it wants to, and closes it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool Hello(int fd)
{
  rapi::wire::Writer hello;
  hello.U8(static_cast<uint8_t>(rapi::wire::Op::Hello));
  hello.U32(rapi::wire::kMagic);
  hello.U32(rapi::wire::kVersion);
  std::vector<uint8_t> reply;
  // True when a reply with room for two 32-bit values arrives; its contents are not examined. The
  // five-second bounds keep a silent host from hanging the test.
  return rapi::wire::SendFrame(fd, hello.Data()) && rapi::wire::ReceiveFrame(fd, reply, 5000, 5000) &&
         reply.size() >= 8;
}

// Counts both ends of a connection, since the host runs in this process. The descriptor that lists
// the folder is counted too, but equally each time, so it cancels out when two counts are
// compared.
size_t OpenDescriptors() { return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {})); }

}  // namespace

// Every connection the host has served gives its descriptor back when it
// ends: a client that keeps coming and going leaves nothing behind.
TEST_F(RapiTest, EndedConnectionsLeaveNoDescriptors)
{
  const int probe = RawConnection(server->SocketPath());
  ASSERT_GE(probe, 0);
  ASSERT_TRUE(Hello(probe));
  ::close(probe);
  WaitUntil([&] { return OpenDescriptors() <= 64; });
  const size_t before = OpenDescriptors();
  for (int i = 0; i < 200; ++i) {
    const int fd = RawConnection(server->SocketPath());
    ASSERT_GE(fd, 0) << i;
    // Half the clients greet the host and half leave without a word, so both ways of ending a
    // connection are covered.
    if (i % 2 == 0) {
      EXPECT_TRUE(Hello(fd)) << i;
    }
    ::close(fd);
  }
  // The last ones are reaped at the next connection.
  const int last = RawConnection(server->SocketPath());
  ASSERT_GE(last, 0);
  EXPECT_TRUE(Hello(last));
  // One descriptor lost per connection would add 200. The margin of ten covers the connection
  // still open and ends that have not been reaped yet.
  EXPECT_LT(OpenDescriptors(), before + 10);
  ::close(last);
}

// A frame's body grows with what arrives: announcing the largest frame and
// sending one byte of it holds no more than a small step.
TEST(RapiWire, AnAnnouncedFrameHoldsOnlyWhatCame)
{
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const uint32_t size = rapi::wire::kMaxFrame;
  // The length goes out lowest byte first: 64 MiB is 0x04000000, sent as 0, 0, 0, 4. The fifth
  // byte is the single byte of body. The length equals the limit, so ReceiveFrame accepts it.
  const uint8_t head[5] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                           static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24), 1};
  ASSERT_EQ(::write(pair[1], head, sizeof head), 5);
  std::vector<uint8_t> body;
  size_t held = 0;
  std::thread reader([&] {
    rapi::wire::ReceiveFrame(pair[0], body, -1, -1);
    // ReceiveFrame clears the body on failure, but clearing a vector keeps its capacity, so the
    // room taken for the frame can still be measured.
    held = body.capacity();
  });
  // The reader sits in the frame; what it took for the body shows in the
  // body's room when the link ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::shutdown(pair[1], SHUT_WR);
  // Joining first makes it sound to read held and body, which the thread writes without a lock.
  reader.join();
  EXPECT_TRUE(body.empty());
  // The first growth step is 256 KiB and one byte cannot complete it, so the body stays far below
  // both this 1 MiB bound and the 64 MiB announced.
  EXPECT_LT(held, size_t{1} << 20);
  ::close(pair[0]);
  ::close(pair[1]);

  // A frame that stops coming ends at the stall bound; a whole one arrives.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_EQ(::write(pair[1], head, sizeof head), 5);
  // All five bytes are consumed before the stall, so the next frame on this socket pair begins
  // cleanly at its length.
  EXPECT_FALSE(rapi::wire::ReceiveFrame(pair[0], body, 200, 200));
  // Large enough to pass through several growth steps: 256 KiB, 256 KiB, 512 KiB, 1 MiB, then the
  // last 1 MiB, cut to what remains.
  std::vector<uint8_t> whole(3 << 20, 0x5A);
  // Sent from another thread because a frame larger than the socket's buffer blocks the sender
  // until the reader drains it.
  std::thread writer([&] { rapi::wire::SendFrame(pair[1], whole); });
  std::vector<uint8_t> got;
  EXPECT_TRUE(rapi::wire::ReceiveFrame(pair[0], got, 2000, 2000));
  writer.join();
  EXPECT_EQ(got, whole);
  ::close(pair[0]);
  ::close(pair[1]);
}

// The socket's folder is made private or must already be: a folder that
// others can write (the temporary folder, say) is refused and keeps its mode.
TEST(RapiServerFolder, ASharedFolderIsRefusedAndLeftAsItWas)
{
  const fs::path base = fs::temp_directory_path() / ("rapi_folder_" + std::to_string(::getpid()));
  fs::create_directories(base / "root");
  fs::create_directories(base / "shared");
  ASSERT_EQ(::chmod((base / "shared").c_str(), 01777), 0);
  fs::create_directories(base / "open");
  // Others can read this folder but not write to it, and it is refused all the same. The mode is
  // set by chmod because the one given at creation depends on the umask.
  ASSERT_EQ(::chmod((base / "open").c_str(), 0755), 0);
  fs::create_directories(base / "closed");
  ASSERT_EQ(::chmod((base / "closed").c_str(), 0700), 0);
  struct Case {
    const char* what;
    fs::path socket;
    bool starts;
    mode_t modeAfter;
  } cases[] = {
      {"shared folder", base / "shared" / "rapi.sock", false, 01777},
      {"own folder open to others", base / "open" / "rapi.sock", false, 0755},
      {"own private folder", base / "closed" / "rapi.sock", true, 0700},
      {"new folder", base / "own" / "rapi.sock", true, 0700},
  };
  for (const Case& c : cases) {
    rapi::RapiServer::Options options;
    options.root = base / "root";
    options.socketPath = c.socket;
    rapi::RapiServer host(options);
    std::string why;
    EXPECT_EQ(host.Start(&why), c.starts) << c.what << ": " << why;
    struct stat info {};
    // lstat looks at the folder's own entry, so a symbolic link put in its place would show up as
    // itself.
    ASSERT_EQ(::lstat(c.socket.parent_path().c_str(), &info), 0) << c.what;
    // The mask drops the file type but keeps the sticky bit, which the shared folder's 01777
    // includes.
    EXPECT_EQ(info.st_mode & 07777, c.modeAfter) << c.what;
  }
  fs::remove_all(base);
}
