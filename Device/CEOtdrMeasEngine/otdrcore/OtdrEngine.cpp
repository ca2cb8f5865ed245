/*
 * Holds the single engine object of the process and manages its life. EngineSetUp builds the parts
 * and links them, EngineTearDown destroys them and resets the state, and EngineGuard refuses calls
 * until a set-up has completed. The parts refer to each other through plain pointers, so replacing
 * one means updating the others that point to it.
 */
#include "otdrcore/OtdrEngine.h"

#include <windows.h>

#include <string>

#include "analysis/TTH.h"
#include "otdrcore/EngineLog.h"
#include "otdrcore/TInstrument.h"
#include "otdrcore/TMeasParamLists.h"
#include "otdrcore/TModuleManager.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "utility/TIni.h"
#include "utility/TLogFile.h"

#ifndef MB_OK
#define MB_OK 0x00000000u
#endif
#ifndef MB_ICONERROR
#define MB_ICONERROR 0x00000010u
#endif

// The window system's message box, when the program has one; the engine
// itself needs no window system.
extern "C" int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) __attribute__((weak));

namespace {
OtdrEngine engine;
}

OtdrEngine& Engine() { return engine; }

// Gives a folder that names can be appended to directly: "C:\otdr" becomes "C:/otdr/". Null or
// empty stays empty, which makes the etc, lib and share folders relative.
TString NormaliseBaseFolder(const char* folder)
{
  std::string text = folder == nullptr ? "" : folder;
  for (char& c : text)
    if (c == '\\')
      c = '/';
  if (!text.empty() && text.back() != '/')
    text += '/';
  return TString(text.c_str());
}

void EngineTearDown()
{
  OtdrEngine& e = engine;
  // Goes first, while the thresholds and the module manager it points to still exist.
  e.Instrument.reset();
  e.Modules.reset();
  e.Thresholds.reset();
  if (!e.HostLogger)
    e.OwnLogger.reset();
  e.Comparison.reset();
  e.Reference.reset();
  e.Services.reset();
  e.OwnLogger.reset();
  e.Logger = nullptr;
  e.HostLogger = false;
  e.LenUnit = nullptr;
  e.Initialised = false;
  e.Connected = 0;
  e.StateWord = 0;
  e.ViewSet = false;
  e.TextBuffer[0] = '\0';
  SetEngineLog(nullptr);
}

void EngineSetUp(const char* baseFolder, TLogFile* logger, TLenUnit* lenUnit)
{
  OtdrEngine& e = engine;
  // A second DllInit starts from scratch.
  if (e.Initialised || e.Instrument || e.Modules)
    EngineTearDown();
  const TString base = NormaliseBaseFolder(baseFolder);
  e.EtcFolder = base + "etc/";
  e.LibFolder = base + "lib/";
  e.ShareFolder = base + "share/";
  e.Logger = logger;
  // Records who owns the logger: one passed in by the host is used but not destroyed here.
  e.HostLogger = logger != nullptr;

  if (!e.HostLogger) {
    e.OwnLogger = std::make_unique<TLogFile>((e.ShareFolder + "reflect.log").c_str(), false, 0);
    e.OwnLogger->SetLevelMask(7);
    e.Logger = e.OwnLogger.get();
  }
  // Set before the other parts are built, so that their log lines already have a destination.
  SetEngineLog(e.Logger);
  e.LenUnit = lenUnit;
  e.Thresholds = std::make_unique<TTH>((e.EtcFolder + "ThresH.ini").c_str());
  e.Instrument = std::make_unique<TInstrument>(e.LibFolder.c_str(), e.EtcFolder.c_str());
  e.Instrument->UseDefaultDevice = true;
  e.Services = std::make_unique<TMeasParamLists>(e.Instrument.get(), lenUnit);
  e.Services->Thresholds = e.Thresholds.get();
  e.Services->Reload(false);
  e.Instrument->Thresholds = e.Thresholds.get();
  e.Modules = std::make_unique<TModuleManager>(e.ShareFolder.c_str(), e.LibFolder.c_str(), e.EtcFolder.c_str());
  e.Instrument->Modules = e.Modules.get();

  TIni config((e.EtcFolder + "otdr_reflect.ini").c_str());
  config.Load();
  const TString analysis(config.GetString("modules", "auto", ""));
  e.Modules->BindAnalysisModule((e.LibFolder + analysis).c_str());
  // Set last, so an exception in any step above leaves it false and DllInit clears away what was
  // built.
  e.Initialised = true;
}

bool EngineGuard()
{
  if (engine.Initialised)
    return true;
  // The symbol is weak, so its address is null when the program has no such function; the refusal
  // then shows only in the return value.
  if (MessageBoxW != nullptr) {
    const TwString text = ToWideString(TString("Library has not been initialized. Call DllInit() first."));
    const TwString caption = ToWideString(TString("otdrcore.dll"));
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
  }
  return false;
}
