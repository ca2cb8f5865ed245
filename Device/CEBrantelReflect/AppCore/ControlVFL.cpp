/*
 * Switches the one laser whose wavelength equals kVflWavelength, holding the instrument lock while
 * it is on. Init has to run first to find that laser; a vflIndex of -1 means there is none, and
 * switching then does nothing. lockHeld links the calls: VflOn takes the lock, and VflOff or the
 * destructor gives it back.
 */
#include "appcore/ControlVFL.h"

#include <exception>
#include <string>

#include "appcore/InstrumentLock.h"
#include "appcore/MeasurementModuleBinding.h"
#include "devui/FatalAssertion.h"
#include "devui/Logging.h"
#include "devui/UnicodeUtils.h"

namespace {
constexpr const char* kAssertSource = "ControlVFL.cpp";
}

ControlVFL::~ControlVFL()
{
  if (lightSource && lightSource->IsAnyLaserOn())
    lightSource->SwitchOff();
  if (lockHeld)
    InstrumentLock().Unlock();
}

void ControlVFL::Init(const CString& variant)
{
  FATAL_ASSERT_TEXT(ModuleDll != nullptr, "ModuleDll");
  LogMessage("Initializing light source...", "");
  vflIndex = -1;
  try {
    const std::string path = ModuleDll->GetBaseFolder() + "etc_gui/opm.ini";
    auto table =
        std::make_unique<LightSourceConfig>(path, variant, ModuleDll->ServiceFunction, BadLaserEntry::RejectsFile);
    lightSource = std::make_unique<LightSource>(*table, ModuleDll->ServiceFunction);
    // Kept only after the light source was built from it; an exception before this point ends in
    // the handler, which clears both.
    config = std::move(table);
    if (config->GetLasersNum() == 0) {
      LogMessage("No light sources on board. Light source functionality will be unavailabile...", "");
      return;
    }
    if (config->IsNoVFL())
      return;
    for (size_t i = 0; i < config->GetLasersNum(); ++i)
      if (config->GetLaser(i).wavelength == kVflWavelength)
        vflIndex = static_cast<int32_t>(i);
  } catch (const std::exception& error) {
    // The failure is logged and not passed on, so the program carries on as if there were no VFL.
    LogMessage("Can't initialize light source... ", error.what());
    lightSource.reset();
    config.reset();
    vflIndex = -1;
  }
}

void ControlVFL::VflOn()
{
  // Checking lockHeld keeps a second call from taking the lock twice.
  if (vflIndex == -1 || lockHeld)
    return;
  if (!LockInstrumentServingMessages(kLockTimeoutMs))
    return;
  lockHeld = true;
  if (!lightSource->SetLaserMode(static_cast<size_t>(vflIndex), 0)) {
    // The engine did not confirm: the lasers are off again, and so the VFL.
    LogMessage("VFL not switched on: the light source did not confirm", "");
    lockHeld = false;
    InstrumentLock().Unlock();
  }
}

void ControlVFL::VflOff()
{
  if (vflIndex == -1)
    return;
  // Read before SwitchOff, because afterwards no laser would be reported as on.
  const bool wasOn = lightSource->IsAnyLaserOn();
  lightSource->SwitchOff();
  if (wasOn && lockHeld) {
    lockHeld = false;
    InstrumentLock().Unlock();
  }
}

bool ControlVFL::IsVflOn() const { return vflIndex != -1 && lightSource && lightSource->IsAnyLaserOn(); }
