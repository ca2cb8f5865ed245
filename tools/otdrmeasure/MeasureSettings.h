// The measurement the tool asks the engine for, chosen from the link, and
// the configuration files of the simulated instrument that carry it.
#pragma once

#include <cstdint>
#include <string>

#include "otdr/LinkDescription.h"

struct MeasureSettings {
  double rangeKm = 10.0;
  int32_t pulseNs = 100;
  int32_t takt = 1;    // sample ticks per point
  int32_t serial = 2;  // interleaved pulses per shot
  int32_t scaleAvr = 1024;
  int32_t averages = 4;
  double groupIndex = 1.4682;
  // The fibre's backscatter coefficient (dB at 1 ns), which the user states
  // with the group index and the trace keeps for its reflectances.
  double backscatterDb = -80.0;
};

// The shortest range of the table at least one and a half times the fibre,
// with its averaging, the link's pulse width, and a resolution that fits one
// bank.
MeasureSettings SettingsForLink(const LinkDescription& link);

std::string ModelFileText();
std::string EngineConfigText();
// The settings table with the one choice of each list.
std::string SettingsTableText(const MeasureSettings& s);
// The laser file Model.ini names: the unit's identifier and its first laser
// (from unitText, the description memory's ini text), with the choices of
// the settings table.
std::string LaserFileText(const MeasureSettings& s, const std::string& unitText);
