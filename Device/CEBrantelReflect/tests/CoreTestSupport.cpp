/*
 * Gives each test a registry hive of its own and can run a second process against the same file.
 * Setup goes from machine to hive to keys to settings objects, each resting on the one before, and
 * teardown walks back. Raw reads and writes bypass the settings objects.
 */
#include "CoreTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "appcore/ApplicationContext.h"
#include "standin/RegistryFileChanged.h"

extern char** environ;

namespace {

void CreateKey(const char16_t* path)
{
  // A failed ASSERT returns from this helper only, so SetUp carries on with its next step.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace

void CoreMachineTest::SetUp()
{
  machine_.emplace(win::MachineKind::Instrument, "brantel_core");
  hive_ = machine_->Root() / "instrument.hive";
  win::SetRegistryHive(hive_);
  CreateKey(u"Software\\ZRV");
  CreateKey(u"Ident");
  CreateKey(u"SOFTWARE\\Quendor");
  appStore_.emplace(u"Software\\ZRV");
  appConfig_.emplace(*appStore_);
  context_.SetApplicationMembers(&*appConfig_, &appPassFail_);
}

void CoreMachineTest::TearDown()
{
  // The context holds pointers into appConfig_, which in turn was built on appStore_, so they are
  // dropped in that order.
  context_.SetApplicationMembers(nullptr, nullptr);
  appConfig_.reset();
  appStore_.reset();
  win::SetRegistryHive({});
  machine_.reset();
}

void CoreMachineTest::WriteRaw(const char16_t* keyPath, const char16_t* name, const std::u16string& bytes)
{
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                 static_cast<DWORD>(bytes.size() * 2));
  RegCloseKey(key);
}

std::optional<std::u16string> CoreMachineTest::ReadRaw(const char16_t* keyPath, const char16_t* name, DWORD* size)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  // Room for 4096 units, 8192 bytes; a longer value fails the query and reads as nullopt.
  std::vector<char16_t> buffer(4096);
  DWORD bytes = static_cast<DWORD>(buffer.size() * 2);
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS)
    return std::nullopt;
  if (size != nullptr)
    *size = bytes;
  // A stored terminating zero stays in the string, and an odd byte is dropped: 7 bytes give 3
  // units while size reports 7.
  return std::u16string(buffer.data(), bytes / 2);
}

OtherWriterProcess::OtherWriterProcess(const std::filesystem::path& hive, const std::string& valueName)
{
  // The inherited entry is left out so that the child sees a single WIN_REGISTRY.
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("WIN_REGISTRY=", 0) != 0)
      envs.push_back(*e);
  envs.push_back("WIN_REGISTRY=" + hive.string());
  std::vector<std::string> args{SETTINGS_WRITER_PATH, valueName};
  // These point into args and envs, which must not change until the spawn is done.
  std::vector<char*> av, ev;
  for (auto& a : args)
    av.push_back(a.data());
  av.push_back(nullptr);
  for (auto& e : envs)
    ev.push_back(e.data());
  ev.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both pipe ends close on exec, but the duplicate on descriptor 1 does not, so the child's
  // standard output survives.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (posix_spawn(&pid_, av[0], &actions, nullptr, av.data(), ev.data()) != 0)
    pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // Wait for its first write, so the test really runs beside it.
  char c;
  std::string line;
  while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
    line += c;
  ::close(fds[0]);
  if (line != "ready")
    pid_ = -1;
  win::RegistryFileChanged();
}

OtherWriterProcess::~OtherWriterProcess()
{
  // A pid of -1 must not reach kill, where it addresses every process that may be signalled.
  if (pid_ <= 0)
    return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}
