/*
 * Switches the lasers of a light source through an engine service procedure and keeps a local
 * record of which one is on and in what mode. The getters answer from that record without asking
 * the engine. SetLaserMode fills it before the command goes out and clears it again when the
 * command is not confirmed.
 */
#include "appcore/LightSource.h"

#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "LightSource.cpp";
}

// The configuration is kept by address, so it must outlive this object.
LightSource::LightSource(const LightSourceConfig& config, EngineServiceProc service)
    : config(&config), service(service), states(config.GetLasersNum())
{}

int32_t LightSource::GetLaserWavelength(size_t laserIndex) const
{
  FATAL_ASSERT(laserIndex < GetLasersNum());
  return config->GetLaser(laserIndex).wavelength;
}

LaserState LightSource::GetLaserState(size_t laserIndex) const
{
  FATAL_ASSERT(laserIndex < GetLasersNum());
  return states[laserIndex];
}

bool LightSource::IsAnyLaserOn() const
{
  for (const LaserState& state : states)
    if (state.on)
      return true;
  return false;
}

void LightSource::ClearStates()
{
  for (LaserState& state : states)
    state = LaserState{};
}

bool LightSource::Send(uint32_t word)
{
  // An unbound engine confirms nothing.
  return service != nullptr && service(kLaserService, &word, nullptr) == 1;
}

bool LightSource::SetLaserMode(size_t laserIndex, int32_t mode)
{
  FATAL_ASSERT(laserIndex < GetLasersNum());
  ClearStates();
  states[laserIndex] = {true, mode};
  // Laser id 3 in mode 1 gives the word 259 (3 + 256); in another mode just 3.
  const uint32_t flag = mode == 1 ? 1u : 0u;
  if (Send((config->GetLaser(laserIndex).id & 0xFFu) + 256u * flag))
    return true;
  // What the hardware does now is unknown: all off is the one safe state.
  ClearStates();
  Send(0);
  return false;
}

bool LightSource::SwitchOff()
{
  ClearStates();
  return Send(0);
}
