/*
 * Checks the Win32 process calls against real child programs on the host. The tests start a child
 * with CreateProcessW or ShellExecute, wait on its handle, and compare its exit code or the report
 * file it wrote. Command lines get the closest look: SplitCommandLine and QuoteArgument are tested
 * alone, and then a line is followed into the child to see that it arrives unchanged. The fixture
 * gives each test a machine root of its own, below which programs, documents and reports are
 * placed. Children that write there must be finished before TearDown removes the folder.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "standin/path.h"
#include "standin/text.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The path comes from the build. The bare name win_child.exe used below is found beside the
// running test program.
const fs::path kChild = WIN_CHILD_PATH;

// Each test plays a machine of its own root.
class Process : public ::testing::Test {
protected:
  void SetUp() override
  {
    oldRoot_ = win::MachineRoot();
    // Process id and test name together keep the folders of tests running in parallel apart.
    root_ = fs::temp_directory_path() / ("win_process_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left.
    fs::remove_all(root_);
    fs::create_directories(root_);
    win::SetMachineRoot(root_);
  }
  void TearDown() override
  {
    // The root is set back first, so it does not point to a removed folder.
    win::SetMachineRoot(oldRoot_);
    fs::remove_all(root_);
  }

  // A copy of the child program at a host path below the root.
  void InstallChild(const fs::path& relative)
  {
    fs::create_directories((root_ / relative).parent_path());
    fs::copy_file(kChild, root_ / relative, fs::copy_options::overwrite_existing);
    // The owner needs the execute permission for the copy to be started.
    fs::permissions(root_ / relative, fs::perms::owner_all);
  }

  static std::u16string W(const std::string& s) { return win::Utf8ToUtf16(s); }

  static std::string ReadText(const fs::path& p)
  {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Starts a program with a command line; fails the test when it cannot.
  static PROCESS_INFORMATION Start(const std::u16string& app, const std::u16string& commandLine,
                                   LPCWSTR folder = nullptr)
  {
    // CreateProcessW takes the command line as a writable buffer, so it gets a copy and not the
    // caller's constant string.
    std::u16string line = commandLine;
    PROCESS_INFORMATION pi{};
    // An empty app is passed as null, and the program name is then taken from the first token of
    // the line.
    EXPECT_TRUE(CreateProcessW(app.empty() ? nullptr : app.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder, nullptr, &pi))
        << "error " << GetLastError();
    return pi;
  }

  // Ends the use of pi: it waits without a limit, reads the code and closes both handles. A test
  // that still needs a handle has to finish with it before this call or open another one.
  static DWORD WaitAndExitCode(const PROCESS_INFORMATION& pi)
  {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
  }

  fs::path root_;
  fs::path oldRoot_;
};

TEST(SplitCommandLine, WindowsRules)
{
  struct Case {
    std::u16string line;
    std::vector<std::u16string> args;
  };
  // Backslashes are special just before a quote: each pair gives one backslash, and an odd one
  // left over makes the quote literal. Everywhere else they stay, as in "C:\dir\". A doubled quote
  // inside quotes gives one quote, a bare pair gives an empty argument, and a missing closing
  // quote ends with the line.
  const Case cases[] = {
      {u"", {}},
      {u"   \t ", {}},
      {u"a b\tc", {u"a", u"b", u"c"}},
      {u"  lead  trail  ", {u"lead", u"trail"}},
      {u"\"a b\" c", {u"a b", u"c"}},
      {u"x\"y z\"w", {u"xy zw"}},
      {u"\"\"", {u""}},
      {u"a \"\" b", {u"a", u"", u"b"}},
      {u"\\\\server\\share", {u"\\\\server\\share"}},
      {u"C:\\dir\\", {u"C:\\dir\\"}},
      {u"a\\\\\\\"b", {u"a\\\"b"}},    // 3 backslashes + quote: \ and a quote
      {u"a\\\\\"b c\"", {u"a\\b c"}},  // 2 backslashes + quote: \ and quoting
      {u"\\\"", {u"\""}},              // 1 backslash + quote: a quote
      {u"\"in \"\"quoted\"\" text\"", {u"in \"quoted\" text"}},
      {u"\"unterminated arg", {u"unterminated arg"}},
      {u"\"Привет мир\" ёж", {u"Привет мир", u"ёж"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(win::SplitCommandLine(c.line, false), c.args) << win::Utf16ToUtf8(c.line);
}

TEST(SplitCommandLine, FirstTokenIsAProgramName)
{
  // No backslash rules in the program name: a folder path may end in '\'.
  EXPECT_EQ(win::SplitCommandLine(u"\"C:\\Program Files\\\" \"a\\\"b\"", true),
            (std::vector<std::u16string>{u"C:\\Program Files\\", u"a\"b"}));
  EXPECT_EQ(win::SplitCommandLine(u"prog.exe  x", true), (std::vector<std::u16string>{u"prog.exe", u"x"}));
  // As a program name the backslash and the quote after it both stay. By the argument rules above,
  // the same pair would give a quote alone.
  EXPECT_EQ(win::SplitCommandLine(u"a\\\"b", true), (std::vector<std::u16string>{u"a\\\"b"}));
}

TEST(QuoteArgument, SplittingGivesTheArgumentBack)
{
  const std::u16string cases[] = {
      u"plain", u"",           u"two words",  u"tab\there",  u"a\"b", u"trail\\", u"C:\\Program Files\\",
      u"\\\"",  u"x\\\\\"y z", u"\"quoted\"", u"Привет мир",
  };
  for (const auto& arg : cases) {
    std::u16string quoted = win::QuoteArgument(arg);
    // The argument is split between two neighbours, so quoting that runs on into the next argument
    // or loses an empty one changes the list.
    EXPECT_EQ(win::SplitCommandLine(u"a " + quoted + u" b", false), (std::vector<std::u16string>{u"a", arg, u"b"}))
        << win::Utf16ToUtf8(quoted);
  }
  // An argument that needs no quotes is left without them.
  EXPECT_EQ(win::QuoteArgument(u"plain"), u"plain");
  EXPECT_EQ(win::QuoteArgument(u"two words"), u"\"two words\"");
}

// The lines winmain_child wrote: command line, WinMain's part, show command.
std::vector<std::string> EntryReport(const fs::path& file)
{
  // Each line goes into the vector without its newline; a report that was not written gives an
  // empty vector, which the callers' size check catches.
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

TEST_F(Process, ACommandLineReachesTheChildAsItWasWritten)
{
  const fs::path out = root_ / "entry report.txt";
  // The child's GetCommandLineW gives the caller's line with its quotes and
  // blanks; wWinMain gets what follows the program name.
  std::u16string arguments = u"\"" + W(out.string()) + u"\"   -x \"a \\\"b\\\"\"";
  // The two blanks after the program name are deliberate: the whole line must keep them, while the
  // part for wWinMain starts after them.
  std::u16string line = u"\"winmain_child.exe\"  " + arguments;
  EXPECT_EQ(WaitAndExitCode(Start(u"", line)), 0u);
  auto report = EntryReport(out);
  // ASSERT, because the lines below index the report.
  ASSERT_EQ(report.size(), 3u);
  EXPECT_EQ(report[0], win::Utf16ToUtf8(line));
  EXPECT_EQ(report[1], win::Utf16ToUtf8(arguments));
  EXPECT_EQ(report[2], "10");  // SW_SHOWDEFAULT
}

TEST_F(Process, AProgramStartedByTheHostGetsAQuotedCommandLine)
{
  // Started behind the stand-in's back, with a stale line in its
  // environment that does not fit its arguments: the line is made from them.
  const fs::path out = root_ / "host start.txt";
  std::string program = WINMAIN_CHILD_PATH;
  std::string file = out.string();
  std::string spaced = "two words";
  char* argv[] = {program.data(), file.data(), spaced.data(), nullptr};
  // The array holds pointers, not copies, so the stale string must live until posix_spawn returns,
  // and the null entry at the end marks where the environment stops.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    env.push_back(*e);
  std::string stale = "WIN_COMMAND_LINE=other.exe not these";
  env.push_back(stale.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, env.data()), 0);
  int status = 0;
  // The child was not started through CreateProcessW, so the test waits for it and collects its
  // status itself.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  auto report = EntryReport(out);
  ASSERT_EQ(report.size(), 3u);
  std::string windowsProgram = win::Utf16ToUtf8(win::ToWindowsPath(program));
  // The file name contains a blank, so QuoteArgument puts quotes around it as well.
  std::string args = win::Utf16ToUtf8(win::QuoteArgument(W(file))) + " \"two words\"";
  EXPECT_EQ(report[0], "\"" + windowsProgram + "\" " + args);
  EXPECT_EQ(report[1], args);
}

TEST_F(Process, ExitCodeOfAChildBesideTheCaller)
{
  PROCESS_INFORMATION pi = Start(u"win_child.exe", u"win_child.exe exit 7");
  ASSERT_NE(pi.hProcess, nullptr);
  EXPECT_NE(pi.dwProcessId, 0u);
  // The child's main thread has the process id as its own id, as on the host.
  EXPECT_EQ(pi.dwThreadId, pi.dwProcessId);
  EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
  // The thread handle is signalled when the child ends, so a caller may wait on either one.
  EXPECT_EQ(WaitForSingleObject(pi.hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitAndExitCode(pi), 7u);
}

TEST_F(Process, ProgramNamedOnlyByTheCommandLine)
{
  PROCESS_INFORMATION pi = Start(u"", u"\"win_child.exe\" exit 3");
  EXPECT_EQ(WaitAndExitCode(pi), 3u);
}

TEST_F(Process, HowAChildEndsGivesItsExitCode)
{
  // The first token, here "c", just fills the program name's place; the application name decides
  // what is started.
  EXPECT_EQ(WaitAndExitCode(Start(u"win_child.exe", u"c exitprocess 9")), 9u);
  // A child ended by a signal has no exit code of its own, so the signal number is added to a
  // base.
  EXPECT_EQ(WaitAndExitCode(Start(u"win_child.exe", u"c signal")), win::kSignalExitCodeBase + SIGTERM);
  // The host keeps 8 bits of an exit code.
  EXPECT_EQ(WaitAndExitCode(Start(u"win_child.exe", u"c exitprocess 259")), 3u);
}

TEST_F(Process, StillActiveUntilTheChildEnds)
{
  const fs::path release = root_ / "release";
  // The child stays until the release file appears, so the checks in between do not depend on
  // timing.
  PROCESS_INFORMATION pi = Start(u"win_child.exe", u"c hold " + W(release.string()));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  // A wait of zero is a mere look at the state: it times out at once, on both handles.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_TIMEOUT);
  std::ofstream(release).put('x');
  EXPECT_EQ(WaitAndExitCode(pi), 0u);
}

TEST_F(Process, WaitForAnyOfSeveralChildren)
{
  const fs::path release = root_ / "release";
  PROCESS_INFORMATION held = Start(u"win_child.exe", u"c hold " + W(release.string()));
  PROCESS_INFORMATION quick = Start(u"win_child.exe", u"c exit 1");
  HANDLE both[] = {held.hProcess, quick.hProcess};
  // The held child cannot end yet, so the wait must return through the second handle, and the
  // result carries its index, 1.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  std::ofstream(release).put('x');
  // Waiting for both succeeds although the quick child was already reported above: an ended
  // process stays signalled for later waits.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitAndExitCode(held), 0u);
  EXPECT_EQ(WaitAndExitCode(quick), 1u);
}

TEST_F(Process, TerminateProcessGivesTheCodeAndFailsOnceEnded)
{
  PROCESS_INFORMATION pi = Start(u"win_child.exe", u"c sleep");
  // The child sleeps, so it cannot end with a code of its own before it is terminated.
  ASSERT_TRUE(TerminateProcess(pi.hProcess, 42));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 42u);
  SetLastError(0);
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  // The refused second call must not replace 42 with its own 1.
  EXPECT_EQ(code, 42u);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

TEST_F(Process, WindowsPathsMapOntoHostPrograms)
{
  // All three names are asked for with ".exe" below. The name without the extension comes first,
  // so the text file Both.exe does not get in the way of the program Both.
  InstallChild("Software/Reflect/WinChild");   // "x.exe" → "x"
  InstallChild("Software/Reflect/Other.exe");  // "x.exe" itself when no "x"
  InstallChild("Software/Reflect/Both");
  {
    std::ofstream notAProgram(root_ / "Software/Reflect/Both.exe");
    notAProgram << "text";
  }
  EXPECT_EQ(WaitAndExitCode(Start(u"\\software\\REFLECT\\winchild.exe", u"c exit 11")), 11u);
  EXPECT_EQ(WaitAndExitCode(Start(u"\\Software\\Reflect\\other.exe", u"c exit 12")), 12u);
  EXPECT_EQ(WaitAndExitCode(Start(u"\\Software\\Reflect\\Both.exe", u"c exit 13")), 13u);
  // Relative to a program folder, as the callers build such paths.
  EXPECT_EQ(WaitAndExitCode(Start(u"\\Software\\Reflect\\..\\Reflect\\WinChild.exe", u"c exit 14")), 14u);
  // A bare name not beside the caller is looked for in \Windows.
  InstallChild("Windows/helper");
  EXPECT_EQ(WaitAndExitCode(Start(u"HELPER.EXE", u"c exit 15")), 15u);
}

TEST_F(Process, ProgramsThatCannotStart)
{
  fs::create_directories(root_ / "Software");
  {
    // The inner block closes the file, so its text is written before the start is tried. It is not
    // executable, which gives the access error below.
    std::ofstream doc(root_ / "Software/doc.exe");
    doc << "not a program";
  }
  struct Case {
    std::u16string app;
    DWORD flags;
    DWORD error;
  };
  // A missing file and a missing folder have different codes. A folder named as the program counts
  // as no file, and a start in suspended state is refused although the program exists.
  const Case cases[] = {
      {u"\\Software\\missing.exe", 0, ERROR_FILE_NOT_FOUND},
      {u"missing_beside_caller.exe", 0, ERROR_FILE_NOT_FOUND},
      {u"\\NoFolder\\x.exe", 0, ERROR_PATH_NOT_FOUND},
      {u"\\Software\\doc.exe", 0, ERROR_ACCESS_DENIED},
      {u"\\Software", 0, ERROR_FILE_NOT_FOUND},
      {u"win_child.exe", CREATE_SUSPENDED, ERROR_NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    PROCESS_INFORMATION pi{};
    SetLastError(0);
    EXPECT_FALSE(
        CreateProcessW(c.app.c_str(), nullptr, nullptr, nullptr, FALSE, c.flags, nullptr, nullptr, nullptr, &pi))
        << win::Utf16ToUtf8(c.app);
    // SetLastError(0) before each call keeps an earlier row's code from passing for this one's.
    EXPECT_EQ(GetLastError(), c.error) << win::Utf16ToUtf8(c.app);
    EXPECT_EQ(pi.hProcess, nullptr);
  }
}

TEST_F(Process, ChildGetsItsArgumentsTheMachineAndTheFolder)
{
  fs::create_directories(root_ / "Hard Disk" / "Data");
  const fs::path report = root_ / "report.txt";
  // Quotes, blanks, backslashes and text a shell would act on arrive as they
  // were meant.
  std::u16string line =
      u"win_child.exe report \"" + W(report.string()) + u"\" plain \"two words\" a\\\\\\\"b \"Привет\" $(id);ls \"\"";
  // The folder is given in lower case. The child's report must show it as it is spelled on disk.
  PROCESS_INFORMATION pi = Start(u"", line, u"\\hard disk\\data");
  EXPECT_EQ(WaitAndExitCode(pi), 0u);
  // Six arguments remain after the word "report" and the file name. Three backslashes and a quote
  // arrive as one backslash and a quote, the shell text is not expanded, and the final empty pair
  // still counts as an argument.
  EXPECT_EQ(ReadText(report),
            "argc=6\n"
            "[plain]\n"
            "[two words]\n"
            "[a\\\"b]\n"
            "[Привет]\n"
            "[$(id);ls]\n"
            "[]\n"
            "root=" +
                root_.string() +
                "\n"
                "cwd=" +
                (root_ / "Hard Disk" / "Data").string() +
                "\n"
                "fds=none\n");

  PROCESS_INFORMATION none{};
  SetLastError(0);
  EXPECT_FALSE(CreateProcessW(u"win_child.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, u"\\No Such Folder",
                              nullptr, &none));
  // A wrong start folder has its own code, different from that of a missing program.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(Process, ShellExecuteExStartsPrograms)
{
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // This flag asks for the process handle; the test then owns it and closes it below.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = u"win_child.exe";
  info.lpParameters = u"exit 5";
  info.nShow = 1;
  ASSERT_TRUE(ShellExecuteExW(&info));
  // ShellExecute reports success as a value above 32; values up to 32 are error codes.
  EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 5u);
  CloseHandle(info.hProcess);

  // Without SEE_MASK_NOCLOSEPROCESS there is no handle.
  const fs::path report = root_ / "shell.txt";
  std::u16string params = u"report \"" + W(report.string()) + u"\" x";
  // Reset in full, so the flag and the closed handle of the first call are gone and the null check
  // below means something.
  info = SHELLEXECUTEINFOW{};
  info.cbSize = sizeof info;
  info.lpVerb = u"open";
  info.lpFile = u"win_child.exe";
  info.lpParameters = params.c_str();
  ASSERT_TRUE(ShellExecuteExW(&info));
  EXPECT_EQ(info.hProcess, nullptr);
  // Without a handle to wait on, the child is done once its report is whole;
  // the machine's folder goes only after that.
  for (int i = 0; i < 3000 && ReadText(report).find("fds=") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(ReadText(report).find("[x]"), std::string::npos) << ReadText(report);

  HINSTANCE result = ShellExecuteW(nullptr, u"open", u"win_child.exe", u"exit 0", nullptr, 1);
  EXPECT_GT(reinterpret_cast<intptr_t>(result), 32);
}

TEST_F(Process, ShellExecuteHandsDocumentsAndAddressesToTheOpener)
{
  fs::create_directories(root_ / "Data");
  {
    std::ofstream doc(root_ / "Data/readme.txt");
    doc << "text";
    std::ofstream bare(root_ / "Data/notes");
    bare << "text";
  }
  // Headless: nothing is started, every request is recorded.
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
  // The record belongs to the whole process; clearing it makes the count below that of this test
  // alone.
  win::ForgetShellOpened();
  struct Opened {
    const char16_t* file;
    std::string target;
    bool address;
  };
  // A document is handed over as its absolute host path, a web or mail address exactly as written;
  // the flag tells the two apart.
  const Opened opened[] = {
      {u"\\Data\\readme.txt", fs::absolute(root_ / "Data/readme.txt").string(), false},
      {u"https://example.invalid/page?a=1", "https://example.invalid/page?a=1", true},
      {u"mailto:someone@example.invalid", "mailto:someone@example.invalid", true},
  };
  for (const auto& o : opened) {
    HINSTANCE r = ShellExecuteW(nullptr, u"open", o.file, nullptr, nullptr, 1);
    EXPECT_GT(reinterpret_cast<intptr_t>(r), 32) << win::Utf16ToUtf8(o.file);
  }
  auto log = win::ShellOpened();
  // The sizes must agree before the loop indexes both lists.
  ASSERT_EQ(log.size(), std::size(opened));
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].file, opened[i].file);
    EXPECT_EQ(log[i].target, opened[i].target);
    EXPECT_EQ(log[i].address, opened[i].address);
  }

  struct Case {
    const char16_t* verb;
    const char16_t* file;
    intptr_t result;
    DWORD error;
  };
  // Refusals come in pairs: the old-style result in hInstApp and a last error that fits it. File
  // and script addresses are refused in the same way as a file without an extension, and so is the
  // verb "print", even for a document that "open" accepts.
  const Case cases[] = {
      {nullptr, u"\\Data\\notes", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},  // no extension
      {u"open", u"\\Data\\missing.txt", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {u"open", u"file:///etc/passwd", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {u"open", u"javascript:alert(1)", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {u"print", u"\\Data\\readme.txt", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {u"print", u"win_child.exe", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {nullptr, u"CTLPNL.EXE", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {nullptr, u"\\Nowhere\\x.exe", SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {nullptr, u"", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = c.verb;
    info.lpFile = c.file;
    SetLastError(0);
    EXPECT_FALSE(ShellExecuteExW(&info)) << win::Utf16ToUtf8(c.file);
    EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), c.result) << win::Utf16ToUtf8(c.file);
    EXPECT_EQ(GetLastError(), c.error) << win::Utf16ToUtf8(c.file);
    EXPECT_EQ(info.hProcess, nullptr);
  }
  EXPECT_EQ(win::ShellOpened().size(), std::size(opened));  // failures are not recorded

  // With a display the opener gets the target (here a program that writes it down).
  const fs::path opener = root_ / "opener.sh";
  const fs::path got = root_ / "opened.txt";
  {
    std::ofstream script(opener);
    // The script writes its first argument without a newline, so the file can be compared with the
    // address as it is.
    script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << got.string() << "'\n";
  }
  fs::permissions(opener, fs::perms::owner_all);
  setenv("DISPLAY", ":opener-test", 1);
  setenv("WIN_SHELL_OPENER", opener.c_str(), 1);
  EXPECT_GT(
      reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, nullptr, u"http://example.invalid/", nullptr, nullptr, 1)), 32);
  // Waits up to 200 steps of 10 ms, or 2 seconds, for the opener, which runs on its own.
  for (int i = 0; i < 200 && !fs::exists(got); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The shell creates the file before printf fills it, so its existence alone does not mean the
  // text is there.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadText(got), "http://example.invalid/");
  // With a display set but no such program, the failure has to reach the caller as an error
  // result.
  setenv("WIN_SHELL_OPENER", (root_ / "no such opener").c_str(), 1);
  EXPECT_EQ(
      reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, nullptr, u"http://example.invalid/", nullptr, nullptr, 1)),
      SE_ERR_NOASSOC);
  unsetenv("WIN_SHELL_OPENER");
  // An empty copy stands for "was not set", so the variable is removed and not set to empty text.
  if (display.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", display.c_str(), 1);
}

TEST_F(Process, OpenProcessOfAChildSharesItsObject)
{
  PROCESS_INFORMATION pi = Start(u"win_child.exe", u"c sleep");
  HANDLE other = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pi.dwProcessId);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(TerminateProcess(other, 21));
  // The process was ended through the second handle, and the first one sees the same end and the
  // same code.
  EXPECT_EQ(WaitAndExitCode(pi), 21u);
  DWORD code = 0;
  // The call above closed the handles in pi; the process object lives on through this one and
  // still gives its code.
  EXPECT_TRUE(GetExitCodeProcess(other, &code));
  EXPECT_EQ(code, 21u);
  CloseHandle(other);
}

TEST_F(Process, OpenProcessOfAnotherProcess)
{
  // Started behind the stand-in's back, so it is a process it does not know.
  std::string program = kChild.string();
  std::string sleep = "sleep";
  char* argv[] = {program.data(), sleep.data(), sleep.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);

  HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(pid));
  ASSERT_NE(h, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(TerminateProcess(h, 4));
  // The test has not collected the child's status yet, so the wait must notice the end of a
  // process that still has an entry on the host.
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(h, &code));
  // The code given to TerminateProcess through this handle is the one it reports afterwards.
  EXPECT_EQ(code, 4u);
  CloseHandle(h);
  int status = 0;
  // The status is still there to collect: the calls on the handle left it to the process that
  // started the child.
  EXPECT_EQ(waitpid(pid, &status, 0), pid);

  SetLastError(0);
  // Process id 0 is refused as a parameter, not looked up as a process.
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Process, CurrentProcess)
{
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  // GetCurrentProcess gives a pseudo handle, which the calls taking a process handle must accept
  // like a real one.
  EXPECT_EQ(GetProcessId(GetCurrentProcess()), static_cast<DWORD>(getpid()));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  SetLastError(0);
  // An invented value that no call returned: it must be reported as invalid and not followed as a
  // pointer.
  EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x7777770), &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
