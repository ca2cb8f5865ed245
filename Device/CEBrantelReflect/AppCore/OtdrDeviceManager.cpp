/*
 * Brings up the measurement module and owns the objects that work on it: the device, the measurer,
 * the live fiber detector and the light source control. Initialize loads the module, wraps its
 * service function in an OtdrDevice, starts the OTDR and, if that worked, goes on to the
 * thresholds, measurer and detector. The module and the device are also published through
 * ModuleDll and SetApplicationOtdrDevice, so teardown has to withdraw those pointers as well as
 * free the objects. The detector holds a plain pointer to the device and must stop before the
 * device goes.
 */
#include "appcore/OtdrDeviceManager.h"

#include <exception>

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/CoreResources.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/MeasurementPrompts.h"
#include "appcore/OpmIniFile.h"
#include "devui/FatalAssertion.h"
#include "devui/Logging.h"
#include "devui/UnicodeUtils.h"

TLenUnit* LenUnit = nullptr;

namespace {
constexpr const char* kAssertSource = "OtdrDeviceManager.cpp";
}

OtdrDeviceManager::OtdrDeviceManager(std::string programFolder, CCEMorvikReflectDoc& document)
    : programFolder_(std::move(programFolder)), document_(document)
{}

OtdrDeviceManager::~OtdrDeviceManager()
{
  measurer.reset();
  lightSourceControl.reset();
  // The detector reads the device until its thread is joined.
  liveFiberDetector.reset();
  // The published pointers are cleared only if they are this manager's own, so a device or module
  // set by someone else stays in place.
  if (GetAppOtdrDevice() == otdrDevice.get())
    SetApplicationOtdrDevice(nullptr);
  otdrDevice.reset();
  analysisThresholds.reset();
  if (ModuleDll == binding_.get())
    ModuleDll = nullptr;
}

// Returns true even when the OTDR did not start; callers learn the outcome from initialized.
// Errors in the try block are shown to the user, and the steps after it still run.
bool OtdrDeviceManager::Initialize()
{
  initialized = false;
  LogMessage("Starting device initializations...", "");
  try {
    LoadModule();
    MakeDevice();
    InitOtdr();
    if (initialized) {
      // The unit list is the engine's only now: the thresholds follow it.
      analysisThresholds = std::make_unique<AnalysisThresholds>();
      CreateMeasurer();
      document_.NotifyObservers(DocChangeContents);
      StartLiveFiberDetector();
    } else {
      GetMeasurementPrompts().showMessage(IDS_CANNOT_INITIALISE);
      CreateMeasurer();
    }
  } catch (const std::exception& error) {
    GetMeasurementPrompts().showText(CString(Utf8ToWideString(error.what()).c_str()));
  } catch (...) {
    GetMeasurementPrompts().showText(CString(u"No connection with the OTDR!"));
  }
  FATAL_ASSERT_TEXT(ModuleDll != nullptr, "ModuleDll");
  // Does nothing if the device was already made above; it matters when an exception came before
  // that step.
  MakeDevice();
  if (initialized)
    InitLightSource();
  return true;
}

void OtdrDeviceManager::MakeDevice()
{
  // One device per binding, made before the detector that reads through it
  // starts; a running detector never sees it replaced.
  if (otdrDevice || ModuleDll == nullptr)
    return;
  otdrDevice = std::make_unique<OtdrDevice>(ModuleDll->ServiceFunction);
  SetApplicationOtdrDevice(otdrDevice.get());
}

void OtdrDeviceManager::LoadModule()
{
  LogMessage("Loading otdrcore.dll...", "");
  if (ModuleDll != nullptr)
    return;
  FATAL_ASSERT_TEXT(LenUnit != nullptr, "LenUnit");
  binding_ = std::make_unique<MeasurementModuleBinding>(programFolder_);
  binding_->Bind("otdrcore.dll", LenUnit);
  // Published last: if Bind throws, ModuleDll stays null and a later Initialize tries the load
  // again instead of returning early.
  ModuleDll = binding_.get();
}

void OtdrDeviceManager::InitOtdr()
{
  const std::string linkName = NarrowText(GetAppConfiguration().GetIdDll());
  initialized = false;
  LogMessage("Initializing OTDR device...", "");
  FATAL_ASSERT_TEXT(ModuleDll != nullptr, "ModuleDll");
  if (ModuleDll->InitOTDR != nullptr && ModuleDll->InitOTDR(kInitMode, linkName.c_str(), 0) == 0)
    initialized = true;
  // One retry, made only when the first attempt did not return 0, the value taken as success.
  if (!initialized && ModuleDll->InitOTDR != nullptr && ModuleDll->InitOTDR(kInitMode, linkName.c_str(), 0) == 0) {
    initialized = true;
    LogMessage("Second Attemp of OTDR initialization sucessfull", "");
  }
  LogMessage(initialized ? "OTDR initialization sucessfull" : "OTDR initialization failure", "");
}

void OtdrDeviceManager::CreateMeasurer()
{
  LogMessage("Initializing measurer...", "");
  // One measurer for the program's life: its windows stay registered.
  if (measurer)
    return;
  measurer = std::make_unique<TMeasure>(document_);
  // The hook runs only when a measurer is made, so a repeated Initialize does not wire the same
  // one twice.
  if (wireMeasurer)
    wireMeasurer(*measurer);
}

void OtdrDeviceManager::StartLiveFiberDetector()
{
  LogMessage("Initializing live fiber detector...", "");
  // The old thread is joined before its object is replaced, and the new detector is wired before
  // Start, so its thread does not run ahead of the wiring.
  if (liveFiberDetector)
    liveFiberDetector->StopAndJoin();
  liveFiberDetector = std::make_unique<LiveFBDetect>(otdrDevice.get());
  if (wireDetector)
    wireDetector(*liveFiberDetector);
  if (!liveFiberDetector->IsThreadRunning())
    liveFiberDetector->Start();
}

void OtdrDeviceManager::InitLightSource()
{
  auto control = std::make_unique<ControlVFL>();
  control->Init(GetOtdrDevice().GetServiceTextTail());
  // Stored only after Init returns, so an exception from it leaves no half-initialised control
  // behind.
  lightSourceControl = std::move(control);
}

OtdrDevice& OtdrDeviceManager::GetOtdrDevice() const
{
  FATAL_ASSERT_TEXT(otdrDevice.get() != nullptr, "otdrDevice.get()");
  return *otdrDevice;
}
