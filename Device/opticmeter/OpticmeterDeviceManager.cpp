/*
 * Brings up the devices in a fixed order: engine library, OTDR connection, light source, power
 * meter. Each step relies on the earlier ones, since the light source and the meter are built with
 * the device id that the engine's service function reports. The engine is reached through the
 * global ModuleDll, which this manager fills and clears again if it made the binding. A light
 * source or meter that reports its own error type is logged and left out, so callers must expect
 * null from the getters.
 */
#include "OpticmeterDeviceManager.h"

#include <afxwin.h>

#include <exception>

#include "OpticmeterApp.h"
#include "appcore/OpmIniFile.h"
#include "devui/AppConfig.h"
#include "devui/FatalAssertion.h"
#include "devui/Logging.h"
#include "devui/Message.h"
#include "devui/StringUtils.h"

namespace {

constexpr const char* kAssertSource = "opticmeter.cpp";
constexpr int32_t kInitMode = 109;
constexpr int32_t kIdentificationService = 715;

// Each byte becomes the character of the same value. The step through unsigned char prevents sign
// extension: 0xE9 gives U+00E9, where a signed char would give 0xFFE9.
CString WideFromNarrow(const std::string& text)
{
  CString wide;
  for (char c : text)
    wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return wide;
}

}  // namespace

EngineServiceProc BoundEngineService() { return ModuleDll != nullptr ? ModuleDll->ServiceFunction : nullptr; }

OpticmeterDeviceManager::~OpticmeterDeviceManager()
{
  // The light source was built on *lightSourceConfig, so it has to go before the configuration
  // does.
  opmMeter.reset();
  lightSource.reset();
  lightSourceConfig.reset();
  // ModuleDll is cleared only when it points to this manager's binding; one that was already set
  // when LoadModule ran stays in place.
  if (ModuleDll == moduleBinding.get())
    ModuleDll = nullptr;
  moduleBinding.reset();
}

bool OpticmeterDeviceManager::Initialize()
{
  otdrInitialized = false;
  LogMessage("Starting power meter initializations...", "");
  // False is returned when InitOtdr ends without success. An exception is shown to the user
  // instead, and the light source and the meter are still tried.
  try {
    LoadModule();
    InitOtdr();
    if (!otdrInitialized)
      return false;
  } catch (const std::exception& error) {
    ShowError(WideFromNarrow(error.what()));
  } catch (...) {
    ShowError(u"No connection with the OTDR!");
  }
  InitLightSource();
  // The meter is skipped only when a configuration was read and says there is none; without a
  // configuration it is still tried.
  if (lightSourceConfig == nullptr || !lightSourceConfig->IsNoOPM())
    InitOpmMeter();
  return true;
}

void OpticmeterDeviceManager::LoadModule()
{
  LogMessage("Loading otdrcore.dll...", "");
  // An existing binding is reused. moduleBinding then stays empty, which tells the destructor that
  // there is nothing of its own to release.
  if (ModuleDll == nullptr) {
    TLenUnit* lenUnit = &GetLenUnit();
    FATAL_ASSERT(lenUnit);
    moduleBinding = std::make_unique<MeasurementModuleBinding>(NarrowText(GetAppPath()));
    ModuleDll = moduleBinding.get();
    ModuleDll->Bind("otdrcore.dll", lenUnit);
  }
}

void OpticmeterDeviceManager::InitOtdr()
{
  const std::string idDll = NarrowText(GetIdDll());
  LogMessage("Initializing OTDR device...", "");
  const auto init = [&] {
    // Zero means success, so a missing library or entry point is reported as 1, a failure.
    return ModuleDll != nullptr && ModuleDll->InitOTDR != nullptr ? ModuleDll->InitOTDR(kInitMode, idDll.c_str(), 0)
                                                                  : 1;
  };
  // A failed first call is repeated once; the else branch runs init again.
  if (init() == 0) {
    otdrInitialized = true;
  } else if (init() == 0) {
    otdrInitialized = true;
    LogMessage("Second Attemp of OTDR initialization sucessfull", "");
  }
  LogMessage(otdrInitialized ? "OTDR initialization sucessfull" : "OTDR initialization failure", "");
}

CString OpticmeterDeviceManager::GetDeviceId() const
{
  const char* text = nullptr;
  int32_t ignored = 0;
  if (EngineServiceProc service = BoundEngineService())
    service(kIdentificationService, &ignored, &text);
  // The id is the second of exactly four fields joined by '+': "A+B+C+D" gives "B", while "A+B"
  // gives "0".
  const std::vector<CString> fields = SplitString(WideFromNarrow(text != nullptr ? text : ""), u'+');
  return fields.size() == 4 ? fields[1] : CString(u"0");
}

std::string OpticmeterDeviceManager::GetOpmIniPath() const { return NarrowText(GetAppPath()) + "etc_gui/" + "opm.ini"; }

void OpticmeterDeviceManager::ShowError(const CString& text) { ShowMessageText(text, CWnd::GetForegroundWindow()); }

void OpticmeterDeviceManager::InitLightSource()
{
  LogMessage("Initializing light source...", "");
  FATAL_ASSERT(ModuleDll);
  try {
    // The new configuration is built aside, so a CConfigError from it leaves the present objects
    // untouched. The old light source is then dropped before the configuration it refers to is
    // replaced.
    auto config = std::make_unique<LightSourceConfig>(GetOpmIniPath(), GetDeviceId(), BoundEngineService());
    lightSource.reset();
    lightSourceConfig = std::move(config);
    lightSource = std::make_unique<LightSource>(*lightSourceConfig, BoundEngineService());
    if (lightSource->GetLasersNum() == 0)
      LogMessage("No light sources on board. Light source functionality will be unavailabile...", "");
  } catch (const CConfigError& error) {
    LogMessage("Can't initialize light source... ", error.what());
  }
}

void OpticmeterDeviceManager::InitOpmMeter()
{
  LogMessage("Initializing power meter...", "");
  FATAL_ASSERT(ModuleDll);
  try {
    // The driver is opened first: if that throws, opmMeter keeps its value, null at the first
    // start, and the program can still run with the light source alone.
    auto backend = std::make_unique<CHardwareOpmMeterBackend>();
    opmMeter.reset();
    opmMeter = std::make_unique<QdOPMMeter>(GetOpmIniPath(), GetDeviceId(), std::move(backend));
  } catch (const OPMMeterError& error) {
    LogMessage("Can't initialize power meter...", error.what());
  }
}
