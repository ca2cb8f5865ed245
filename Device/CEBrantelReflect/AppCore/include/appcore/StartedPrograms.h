// The instrument's other programs that the reflectometer starts: the power
// meter (or its light-source variant), the inspection scope, the Bluetooth
// bridge with the remote-control box, and the control-panel programs. Each
// is found by a fixed path, started without arguments and waited for; the
// power meter and the bridge hold the instrument lock for their whole run.
#pragma once

#include <afxwin.h>

#include <functional>

class CCEMorvikReflectConfig;
class CFileSystem;

// Where the programs lie: the folder of the running program (with its
// separator) and the flash storage root.
struct StartedProgramFolders {
  CString moduleFolder;
  CString storageRoot;
};

// The running program's folder and the application's flash root.
StartedProgramFolders GetStartedProgramFolders(const CFileSystem& fileSystem);

struct ProgramRunResult {
  bool started = false;
  DWORD exitCode = 0;
};

// Starts the program and waits for it with `window` disabled and below it
// under an empty progress box; `window` is enabled, put back into the
// topmost band when it was there, and focused again afterwards, whether
// the program started or not.
ProgramRunResult RunProgramAndWait(CWnd* window, const CString& path);

// "opticmeter_src.exe" when the light-source driver "SOT1:" opens, else
// "opticmeter.exe".
CString GetMeterProgramName();
CString GetMeterProgramPath(const StartedProgramFolders& folders);
CString GetScopeProgramPath(const StartedProgramFolders& folders);
bool IsScopeProgramPresent(const StartedProgramFolders& folders);
bool IsMeterProgramPresent(const StartedProgramFolders& folders);

// The power meter with the instrument lock held; its exit codes 1 and 2 are
// told to the user. `beforeRun` runs once the lock is held.
void RunPowerMeterProgram(CWnd* window, const StartedProgramFolders& folders,
                          const std::function<void()>& beforeRun = {});
// The scope; its exit code 1 (no microscope) is told to the user.
void RunScopeProgram(CWnd* window, const StartedProgramFolders& folders, const std::function<void()>& beforeRun = {});
// The Bluetooth bridge with the instrument lock held, for as long as the
// remote-control box stays open; ended when the box is closed.
void RunBluetoothBridge(CWnd* window, const StartedProgramFolders& folders, CCEMorvikReflectConfig& config);

// The control-panel program of `relativePath` (below the module folder),
// waited for until it has ended; false when it could not be started.
bool RunControlPanelProgram(const StartedProgramFolders& folders, const CString& relativePath);
// The system control panel's Bluetooth page, not waited for.
void OpenSystemBluetoothPanel();

// Takes the instrument lock for a started program on the UI thread: waits
// as long as it takes, serving the messages that a worker holding the lock
// sends meanwhile, so that the worker's run can end and let go.
class CProgramInstrumentLock {
public:
  CProgramInstrumentLock();
  ~CProgramInstrumentLock();
  CProgramInstrumentLock(const CProgramInstrumentLock&) = delete;
  CProgramInstrumentLock& operator=(const CProgramInstrumentLock&) = delete;

private:
  bool locked_;
};
