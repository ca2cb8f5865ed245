// Processes: starting programs named by Windows paths, waiting for them,
// their exit codes, ending them.
//
// Programs: "x.exe" names the host program "x" built from the same project,
// or a host file "x.exe" where no "x" exists (matched without regard to
// case, like every path, standin/path.h). A name with a folder is taken through
// the path mapping; a bare name is looked for beside the calling program
// (win::ProgramFolder()), then in the machine's "\Windows" folder, as the
// instrument's system searches. A name without an extension is taken as it
// stands. The program must be an executable host file.
//
// The child:
// - gets argv from the command line split by the Windows rules
//   (SplitCommandLine): argv[0] is the host path of the program, the rest are
//   the arguments after the first token of lpCommandLine (the first token
//   names the program, as on the desktop); ShellExecuteExW's lpParameters
//   are all arguments. Nothing goes through a shell.
// - inherits the environment, with WIN_ROOT set to this process's machine
//   root, so that it plays the same machine. A custom environment block is
//   refused with ERROR_NOT_SUPPORTED.
// - inherits none of this process's descriptors but 0, 1 and 2 (handles are
//   never inherited); bInheritHandles is accepted and changes nothing.
// - starts in lpCurrentDirectory (a Windows path) when one is given.
// Creation flags are accepted and change nothing (there are no consoles and
// no priority classes), except CREATE_SUSPENDED, which is refused with
// ERROR_NOT_SUPPORTED.
//
// Process handles are waitable and become signalled when the child ends
// (a reaper thread per child collects it). The thread handle of
// PROCESS_INFORMATION stands for the child's main thread; it is signalled
// with the process, and its id is the process id (it serves waits only, not
// the thread functions of win/thread.h). The reaper needs SIGCHLD to keep its
// default handling: where something else collects the child, its exit code
// reads as 0.
//
// Exit codes: STILL_ACTIVE (259) while the child runs; then its exit status
// (0 to 255: the host keeps only the low 8 bits of an ExitProcess code), or
// kSignalExitCodeBase + the signal number for a child that a signal ended,
// or the code given to TerminateProcess once that succeeded.
//
// TerminateProcess kills the child (SIGKILL) and returns at once; the handle
// becomes signalled when the host has ended it. TerminateProcess of a child
// that has ended fails with ERROR_ACCESS_DENIED, as on the originals.
// TerminateProcess(GetCurrentProcess(), code) ends this process at once.
//
// OpenProcess opens any process of this host by id. For a child of this
// process it gives the child's own object; for another process the handle is
// signalled when it ends, TerminateProcess works when the host allows the
// signal, and the exit code after the end reads as 0 (the host tells it only
// to the parent).
//
// ShellExecuteExW / ShellExecuteW start programs only (verb null or "open").
// A document, a URL or any other verb is not opened: the call fails with
// SE_ERR_NOASSOC in hInstApp (ShellExecuteW returns it) and
// ERROR_NO_ASSOCIATION as the last error. A missing program gives
// SE_ERR_FNF / ERROR_FILE_NOT_FOUND.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

#ifndef STILL_ACTIVE
#define STILL_ACTIVE 259
#endif

#define PROCESS_TERMINATE 0x0001
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define PROCESS_VM_READ 0x0010
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000L
#endif
#ifndef STANDARD_RIGHTS_REQUIRED
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#endif
#define PROCESS_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF)

#define DEBUG_PROCESS 0x00000001
#define DEBUG_ONLY_THIS_PROCESS 0x00000002
#ifndef CREATE_SUSPENDED
#define CREATE_SUSPENDED 0x00000004
#endif
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_NO_WINDOW 0x08000000

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESTDHANDLES 0x00000100

#ifndef ERROR_NO_ASSOCIATION
#define ERROR_NO_ASSOCIATION 1155L
#endif

// ShellExecute results (values of 32 and below are errors).
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_CLASSNAME 0x00000001
#define SEE_MASK_CLASSKEY 0x00000003
#define SEE_MASK_IDLIST 0x00000004
#define SEE_MASK_INVOKEIDLIST 0x0000000C
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_CONNECTNETDRV 0x00000080
#define SEE_MASK_NOASYNC 0x00000100
#define SEE_MASK_FLAG_DDEWAIT SEE_MASK_NOASYNC
#define SEE_MASK_DOENVSUBST 0x00000200
#define SEE_MASK_FLAG_NO_UI 0x00000400
#define SEE_MASK_UNICODE 0x00004000
#define SEE_MASK_NO_CONSOLE 0x00008000

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;
typedef STARTUPINFOW STARTUPINFO;
typedef LPSTARTUPINFOW LPSTARTUPINFO;

typedef struct _SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;
typedef SHELLEXECUTEINFOW SHELLEXECUTEINFO;
typedef LPSHELLEXECUTEINFOW LPSHELLEXECUTEINFO;

extern "C" {
BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation);
BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);
HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
DWORD WINAPI GetProcessId(HANDLE hProcess);
// The pseudo handle (-1) that stands for the calling process.
HANDLE WINAPI GetCurrentProcess();
DWORD WINAPI GetCurrentProcessId();
// Ends the process as a return from main does (static destructors run).
__attribute__((noreturn)) void WINAPI ExitProcess(UINT uExitCode);

// The command line the process was started with: the line its starter
// wrote (CreateProcess, ShellExecute, winrun), quotes and all; for a start
// from a host shell, the program's Windows path in quotes and the arguments
// quoted where needed. The same buffer for the process's life.
LPWSTR WINAPI GetCommandLineW(void);
LPSTR WINAPI GetCommandLineA(void);

BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* pExecInfo);
HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);
}

#define CreateProcess CreateProcessW
#define GetCommandLine GetCommandLineW
#define ShellExecuteEx ShellExecuteExW
#define ShellExecute ShellExecuteW

namespace win {

// Exit code of a child that signal s ended: kSignalExitCodeBase + s.
constexpr DWORD kSignalExitCodeBase = 0xC0000100u;

// Splits a command line by the rules of the originals' C runtime: blanks
// (space, tab) separate arguments outside double quotes; 2n backslashes
// before a quote give n backslashes and the quote opens or closes quoting,
// 2n+1 give n backslashes and a literal quote; other backslashes are
// literal; inside quotes "" is a literal quote. With firstIsProgram the
// first token is taken as a program name: up to the next blank, or between
// quotes, with no backslash rules (paths end in '\').
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine, bool firstIsProgram);

// One argument quoted so that SplitCommandLine gives it back: as it is when
// it holds no blank or quote, else in quotes with its quotes and the
// backslashes before them escaped.
std::u16string QuoteArgument(std::u16string_view argument);

// A document or address that ShellExecute handed to the desktop's opener.
// Without a display nothing is started: the request is only recorded (and
// appended as "open<TAB>target" to the file WIN_SHELL_LOG names, for
// winrun). With one, the opener (WIN_SHELL_OPENER, default xdg-open; "none"
// starts nothing) gets the host path or the address.
struct ShellOpen {
  std::u16string verb;
  std::u16string file;  // as the caller gave it
  std::u16string parameters;
  std::string target;  // host path of a document, or the address
  bool address = false;
};
std::vector<ShellOpen> ShellOpened();
void ForgetShellOpened();

}  // namespace win
