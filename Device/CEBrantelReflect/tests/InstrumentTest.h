// What the tests of the measuring program share on top of the temporary
// machine: the program folder (an engine staged into it, or files of a
// test's own), the simulated OTDR, the language library, the log, the
// document on its file system and the device manager. A test's SetUp calls
// the steps it needs in its order; TearDown undoes whichever were taken.
#pragma once

#include <afxwin.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "CoreTestSupport.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/OtdrDeviceManager.h"
#include "devui/FileSystem.h"
#include "sor/TLenUnit.h"
#include "utility/TLogFile.h"

class InstrumentTest : public CoreMachineTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The staged engine, its libraries and configuration into the program folder.
  void StageEngine();
  // A file of the program folder, its folders made.
  void WriteProgramFile(const std::filesystem::path& relative, const std::string& text) const;
  // The simulated OTDR from `module` on "OTD1:", as the unit `unit` describes.
  void LoadSimulator(const char* module, const char* unit);
  // The language library as the resources of the program.
  void LoadLanguage(const char* library);
  // The program's log and length unit behind the application's globals.
  void OpenLog();
  // The file system of the program's settings behind its accessor.
  void ShareFileSystem();
  void CreateManager();
  // The measurer's messages to `receiver`.
  void WireMeasurer(HWND receiver);
  void StopDetector();
  std::string Log() const;

  std::filesystem::path program_;
  HMODULE language_ = nullptr;
  HMODULE simulator_ = nullptr;
  std::unique_ptr<TLogFile> log_;
  TLenUnit lenUnit_;
  std::optional<CFileSystem> fileSystem_;
  CCEMorvikReflectDoc document_;
  std::unique_ptr<OtdrDeviceManager> manager_;
};
