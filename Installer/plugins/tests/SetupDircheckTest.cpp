// setup_dircheck through its exports, as the installer calls them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "NsisStack.h"
#include "standin/MessageBoxScript.h"
#include "win/TempMachine.h"
#include "win/tlhelp32.h"
#include "win/user.h"
#include "win/user/Screen.h"
#include "windows.h"

namespace {

using win::user::MessageBoxScript;

// Loads the plugin library anew for every test and talks to it as the installer does: texts go in
// and out over one stack. Call leaves nothing of its own behind, so a stack that is empty after it
// shows that the export took its argument and left exactly one result.
class SetupDircheckTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::user::SetCrossProcessWindows(false);
    MessageBoxScript::Reset();
    const std::filesystem::path library = std::filesystem::path(INSTALLER_PLUGINS_DIR) / "setup_dircheck.so";
    module = LoadLibraryW(win::ToWindowsPath(library).c_str());
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override
  {
    FreeLibrary(module);
    MessageBoxScript::Reset();
  }

  // Pushes one argument, runs the export and pops its one result. It returns a value, so gtest's
  // ASSERT macros cannot be used here; with nothing to pop, a failure is recorded and the result
  // is empty.
  std::string Call(const char* name, const std::string& argument)
  {
    auto function = reinterpret_cast<NsisStack::Export>(GetProcAddress(module, name));
    EXPECT_NE(function, nullptr) << name;
    stack.Push(argument);
    stack.Call(function, nullptr);
    std::string result;
    EXPECT_TRUE(stack.Pop(result));
    return result;
  }

  // Declared first, so the machine exists before SetUp loads the library and goes only after
  // TearDown has freed it.
  win::testing::TempMachine machine{win::MachineKind::Desktop, "dircheck"};
  HMODULE module = nullptr;
  NsisStack stack;
};

// Load takes no argument, so it is run without Call, and the whole stack is compared.
TEST_F(SetupDircheckTest, LoadLeavesOneText)
{
  auto load = reinterpret_cast<NsisStack::Export>(GetProcAddress(module, "Load"));
  ASSERT_NE(load, nullptr);
  stack.Call(load, nullptr);
  EXPECT_EQ(stack.Texts(), std::vector<std::string>{"loaded"});
}

// Programs exists but Lumivex\bin does not, so the answer 0 without a box comes from testing
// Programs.
TEST_F(SetupDircheckTest, CheckTestsTheNearestExistingFolder)
{
  std::filesystem::create_directories(machine.Root() / "C" / "Programs");
  EXPECT_EQ(Call("Check", "C:\\Programs\\Lumivex\\bin"), "0");
  EXPECT_TRUE(MessageBoxScript::Asked().empty());

  // The answer has to be queued first, because the box is asked for and answered inside the call.
  MessageBoxScript::QueueAnswer(IDOK);
  const std::string code = Call("Check", "Q:\\nothing\\here");
  EXPECT_NE(code, "0");
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  const auto box = MessageBoxScript::Asked()[0];
  EXPECT_EQ(box.text.substr(0, 6), u"'Q:': ") << "cut until no separator is left";
  EXPECT_GT(box.text.size(), 6u) << "with the system's text";
  EXPECT_NE(box.type & MB_ICONWARNING, 0u);
  EXPECT_TRUE(stack.Texts().empty());
}

// A writable file where a folder should be: no folder can be made there or
// below it, so the check refuses with "path not found" and says where.
TEST_F(SetupDircheckTest, CheckRefusesAFolderAtOrBelowAFile)
{
  std::filesystem::create_directories(machine.Root() / "C" / "Programs");
  machine.Write("C/Programs/notes.txt", "a file");
  for (const char* chosen : {"C:\\Programs\\notes.txt\\Lumivex", "C:\\Programs\\notes.txt"}) {
    SCOPED_TRACE(chosen);
    // Clears the box of the round before, so that the count of one holds for each path.
    MessageBoxScript::Reset();
    MessageBoxScript::QueueAnswer(IDOK);
    EXPECT_EQ(Call("Check", chosen), std::to_string(ERROR_PATH_NOT_FOUND));
    ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
    EXPECT_EQ(MessageBoxScript::Asked()[0].text.substr(0, 25), u"'C:\\Programs\\notes.txt': ");
    EXPECT_TRUE(stack.Texts().empty());
  }
}

TEST_F(SetupDircheckTest, TerminateEndsTheFirstCopyOfTheProgram)
{
  const std::filesystem::path tool = machine.Root() / "C" / "Tools" / "Sleeper";
  std::filesystem::create_directories(tool.parent_path());
  std::filesystem::copy_file("/bin/sleep", tool);
  PROCESS_INFORMATION first{}, second{};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // CreateProcessW may write into its command line, so each process gets a buffer of its own. The
  // 30 seconds outlast the checks.
  std::u16string line1 = u"Sleeper 30", line2 = u"Sleeper 30";
  ASSERT_TRUE(CreateProcessW(u"C:\\Tools\\Sleeper", line1.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &first));
  ASSERT_TRUE(CreateProcessW(u"C:\\Tools\\Sleeper", line2.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &second));
  char16_t path[MAX_PATH] = {};
  // Confirms that the process is known by its Windows path, the form the calls below pass.
  ASSERT_GT(GetModuleFileNameExW(first.hProcess, nullptr, path, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(path), u"C:\\Tools\\Sleeper");

  EXPECT_EQ(Call("TerminateProcessWithoutPrompt", "C:\\Tools\\NotRunning"), "0");
  EXPECT_EQ(Call("TerminateProcessWithoutPrompt", ""), "0");
  EXPECT_EQ(Call("TerminateProcessWithoutPrompt", "c:\\tools\\SLEEPER"), "1") << "any letter case";
  EXPECT_TRUE(MessageBoxScript::Asked().empty());
  // The test takes the lower process id as the first in the snapshot. With ids 410 and 407, the
  // second process is the one expected to end.
  const HANDLE lower = first.dwProcessId < second.dwProcessId ? first.hProcess : second.hProcess;
  const HANDLE higher = lower == first.hProcess ? second.hProcess : first.hProcess;
  // A wait of 0 only polls, so the process must have ended by now.
  EXPECT_EQ(WaitForSingleObject(lower, 0), WAIT_OBJECT_0) << "the first in the snapshot ended";
  EXPECT_EQ(WaitForSingleObject(higher, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the other still runs";
  TerminateProcess(higher, 1);
  WaitForSingleObject(higher, 2000);
  for (HANDLE h : {first.hProcess, first.hThread, second.hProcess, second.hThread})
    CloseHandle(h);
}

}  // namespace
