// The remote API against a connection host served in this process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "rapi/RapiServer.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/heap.h"
#include "win/rapi.h"
#include "win/sync.h"

namespace {

namespace fs = std::filesystem;

class RapiTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    base = fs::temp_directory_path() / ("rapi_test_" + std::to_string(::getpid()));
    fs::create_directories(base / "root" / "Hard Disk" / "Data");
    fs::create_directories(base / "outside");
    std::ofstream(base / "outside" / "secret.txt") << "secret";
    std::ofstream(base / "root" / "Hard Disk" / "Data" / "A.sor") << "trace";
    rapi::RapiServer::Options options;
    options.root = base / "root";
    options.socketPath = base / "sock" / "rapi.sock";
    options.invoke = [](const std::u16string& library, const std::string& function, std::vector<uint8_t> input) {
      rapi::InvokeReply reply;
      reply.result = library == u"\\Windows\\echo.dll" && function == "Echo" ? 0 : -1;
      reply.hasOutput = true;
      reply.output = std::move(input);
      reply.output.push_back(0x2A);
      return reply;
    };
    server = std::make_unique<rapi::RapiServer>(options);
    std::string why;
    ASSERT_TRUE(server->Start(&why)) << why;
    rapi::SetDesktopSocketPath(server->SocketPath());
  }
  void TearDown() override
  {
    CeRapiUninit();
    server.reset();
    rapi::SetDesktopSocketPath({});
    fs::remove_all(base);
  }

  HRESULT Connect(DWORD waitMs = 5000)
  {
    RAPIINIT init{sizeof(RAPIINIT), nullptr, kUnset};
    if (CeRapiInitEx(&init) != S_OK)
      return -1;
    if (WaitForSingleObject(init.heRapiInit, waitMs) != WAIT_OBJECT_0)
      return -2;
    return init.hrRapiInit;
  }

  static constexpr HRESULT kUnset = 0x1234;
  fs::path base;
  std::unique_ptr<rapi::RapiServer> server;
};

TEST_F(RapiTest, PathsAreFoundWithoutCaseAndNeverLeaveTheRoot)
{
  ASSERT_EQ(Connect(), S_OK);
  struct Case {
    const char16_t* path;
    bool opens;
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
      EXPECT_EQ(std::string(buffer, read), "trace");
      EXPECT_TRUE(CeCloseHandle(h));
    } else {
      EXPECT_EQ(CeGetLastError(), c.error) << win::Utf16ToUtf8(c.path);
      EXPECT_EQ(CeRapiGetError(), S_OK);
    }
  }
}

TEST_F(RapiTest, ALinkToASymbolicLinkIsRefused)
{
  fs::create_directory_symlink(base / "outside", base / "root" / "out");
  ASSERT_EQ(Connect(), S_OK);
  HANDLE h = CeCreateFile(u"/out/secret.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CeGetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CE_FIND_DATA data{};
  HANDLE find = CeFindFirstFile(u"/*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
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
  EXPECT_NE(result, -2);
  EXPECT_EQ(CeCreateFile(u"/Hard Disk/Data/A.sor", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_NE(CeRapiGetError(), S_OK);
}

TEST_F(RapiTest, ALateHandshakeKeepsTheEventDown)
{
  server->SetHandshakeDelay(400);
  EXPECT_EQ(Connect(50), -2);
  CeRapiUninit();
  server->SetHandshakeDelay(0);
  EXPECT_EQ(Connect(), S_OK);
}

TEST_F(RapiTest, ABrokenLinkIsALinkError)
{
  ASSERT_EQ(Connect(), S_OK);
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
  LocalFree(output);
  IRAPIStream* stream = nullptr;
  EXPECT_EQ(CeRapiInvoke(u"x.dll", u"Echo", 0, nullptr, &size, &output, &stream, 0), static_cast<HRESULT>(0x80004001));
}

}  // namespace
