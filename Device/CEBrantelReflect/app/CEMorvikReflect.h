// The application object: owns every long-lived object of the instrument
// program (settings, document, the two full-screen windows, the device
// manager with the measurer and the live-fibre detector, the pass/fail sets,
// colour schemes and pens) and starts them in a fixed order.
#pragma once

#include <afxwin.h>

#include <memory>
#include <string>
#include <vector>

#include "appcore/AppColors.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "appcore/ReflectApplication.h"
#include "devui/AppConfig.h"
#include "devui/FileSystem.h"

class CCEMorvikReflectDoc;
class CInitScreenDialog;
class CTraceViewDialog;
class OtdrDeviceManager;
struct SchemePens;
class TLenUnit;
class TLogFile;
class TraceReportGenerator;

class CCEMorvikReflectApp : public CReflectApplication {
public:
  static constexpr const char16_t* kSettingsKey = u"Software\\ZRV";

  CCEMorvikReflectApp();
  ~CCEMorvikReflectApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CCEMorvikReflectDoc& GetDocument() const;
  CTraceViewDialog& GetTraceViewDialog() const;
  CString GetIdentityText() const override;
  CCEMorvikReflectConfig& GetConfig() { return config; }
  OtdrDeviceManager* GetDeviceManager() const { return deviceManager.get(); }

  void SetLanguage(const LanguageSettings& settings) override;

  // The end of the program's objects: the worker and the detector stopped
  // and joined before anything they use goes, the globals cleared.
  void Shutdown();
  // The worker and the detector stopped and joined; the objects stay.
  void StopThreads();

private:
  void LoadResourceLibraries();
  void CreateMainWindows();
  void CreateReportGenerator();
  void InitializeDevice();
  void WireMeasurementMessages();
  void WireLiveFibreMessages();
  void ReadPassFailThresholds();
  void AskAboutAutosave();
  // The start screen, the trace view or a main menu holds the window.
  bool IsScreenWindow(HWND window) const;
  // A screen of the program or of its toolkit, not one of the boxes that
  // ask or tell something.
  bool IsAnyScreenWindow(HWND window) const;

  CAppColors normalColors;
  CAppColors invertedColors;
  std::unique_ptr<SchemePens> pens;
  CAppConfig appConfig;
  CFileSystem fileSystem;
  LanguageSettings languageSettings;
  CCEMorvikReflectConfig config;
  PassFailThresholdsContainer passFailThresholdsContainer;
  std::unique_ptr<TLenUnit> lenUnit;
  std::unique_ptr<TLogFile> logFile;
  std::unique_ptr<CCEMorvikReflectDoc> document;
  std::unique_ptr<CTraceViewDialog> traceViewDialog;
  std::unique_ptr<CInitScreenDialog> initScreenDialog;
  bool startUpDone = false;
  bool measureAfterStartUp = false;
  bool askingAtStartUp = false;
  std::unique_ptr<OtdrDeviceManager> deviceManager;
  std::unique_ptr<TraceReportGenerator> traceReportGenerator;
  HMODULE m_resDll = nullptr;
  CString serialNumber;
  CString deviceType;
  CString linkLibraryName;
  bool shutDown = false;
};
