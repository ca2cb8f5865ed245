// The configurator's application object: parses the command line, carries
// out its actions in a fixed order, logs, and answers the exit code. With
// "nogui" nothing is ever shown; errors go to the exit code and the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CKivraConfigCommandLineInfo.h"
#include "ComWrapper.h"
#include "FileVersionInfo.h"
#include "KivraConfigLog.h"
#include "NewVersionCheck.h"
#include "ShellExtRegistrar.h"
#include "mfc/CWinApp.h"

class CWinThread;

class CKivraConfigApp : public CWinApp {
public:
  CKivraConfigApp();

  BOOL InitInstance() override;
  int ExitInstance() override;

  // The command line's actions (after the program name), as InitInstance
  // runs them; false when parsing failed (exit code 1, nothing logged).
  bool RunCommandLine(const std::vector<std::u16string>& arguments);

  // Logs "Error: " + text, sets the exit code 1 and, unless nogui, shows it.
  void ReportError(const std::string& text);

  // GUI mode after the command line: the COM object made available, the
  // registry access test, the dialog.
  void RunDialog();

  // The maker's web service (https, ending with a slash) and its pages.
  std::u16string ServiceBase() const { return u"https://www.quendor.test/"; }
  std::u16string MakerAddress() const { return ServiceBase(); }
  std::u16string ProductVersion() const { return m_VersionInfo.stringValue(u"ProductVersion"); }
  // The once-a-day check with the dialog's window as its box's owner.
  void StartVersionCheck(std::shared_ptr<KivraConfig::VersionCheckOwner> owner);

  int ExitCode() const { return m_ExitCode; }
  KivraConfig::ShellExtRegistrar& Registrar() { return m_Registrar; }
  ComWrapper& Com() { return m_Com; }
  const CKivraConfigCommandLineInfo& CommandLine() const { return m_CommandLine; }

private:
  void RunActions();
  void SwitchFeatures();

  FileVersionInfo m_VersionInfo;
  KivraConfig::ShellExtRegistrar m_Registrar;
  ComWrapper m_Com;
  CKivraConfigCommandLineInfo m_CommandLine;
  KivraConfigLog m_Log;
  int m_ExitCode = 0;
  bool m_ComTaken = false;
  CWinThread* m_CheckThread = nullptr;
};
