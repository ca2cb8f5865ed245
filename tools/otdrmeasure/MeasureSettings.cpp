#include "MeasureSettings.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// Ranges (km) and the point period that keeps them within one bank of the
// simulated hardware (15360 positions at 25 ns a tick): ticks per point and
// interleaved pulses per shot: 0.64 m on 2 km, where close events of a short
// pulse need it, up to 7.65 m on 80 km. The longest range averages twice as
// many shots, as the auto set-up gives a fibre of 40 km or more.
struct RangeRow {
  double km;
  int32_t takt;
  int32_t serial;
  int32_t averages;
};
constexpr RangeRow kRanges[] = {
    {2.0, 1, 4, 4}, {5.0, 1, 2, 4}, {10.0, 1, 2, 4}, {20.0, 1, 1, 4}, {40.0, 2, 1, 4}, {80.0, 3, 1, 8},
};

// The pulse widths of the table, ns; a pulse under 7/8 of a tick (25 ns)
// would fire nothing.
constexpr int32_t kPulses[] = {30, 100, 300, 1000, 3000, 10000};

// The range next above half as much again as the fibre: the end well inside
// the trace, with the noise after it, as the instrument's auto set-up chooses.
constexpr double kRangeMargin = 1.5;

}  // namespace

MeasureSettings SettingsForLink(const LinkDescription& link)
{
  MeasureSettings s;
  double metres = 0.0;
  for (const FibreSection& f : link.link.sections)
    metres += f.lengthM;
  if (!link.link.sections.empty()) {
    s.groupIndex = link.link.sections.front().groupIndex;
    s.backscatterDb = link.link.sections.front().backscatterDb;
  }
  const RangeRow* chosen = &kRanges[sizeof kRanges / sizeof kRanges[0] - 1];
  for (const RangeRow& r : kRanges) {
    if (r.km * 1000.0 >= metres * kRangeMargin) {
      chosen = &r;
      break;
    }
  }
  s.rangeKm = chosen->km;
  s.takt = chosen->takt;
  s.serial = chosen->serial;
  s.averages = chosen->averages;
  const double wanted = link.acquisition.pulseWidthNs;
  for (int32_t p : kPulses)
    if (std::fabs(std::log(p / wanted)) < std::fabs(std::log(s.pulseNs / wanted)))
      s.pulseNs = p;
  return s;
}

std::string ModelFileText()
{
  return "[ACTUAL]\nMODEL=720\n\n"
         "[720]\nFDLL=measctl.dll\nFDSP=\nFTYP=\nFILE=settings.ini\nFINILAS=lasers.ini\n"
         "FDEFINILAS=presets.ini\nFMEAS=meas.ini\nFAUTOINI=auto.ini\nCLASS=700\n";
}

std::string EngineConfigText() { return "[modules]\nauto=autoanalysis.dll\n\n[port]\nCOM=link_local.dll\n"; }

std::string SettingsTableText(const MeasureSettings& s)
{
  char text[1024];
  std::snprintf(text, sizeof text,
                "[Model]\nNomTakt=25\n\n"
                "[Lmax]\nIniLm=0\nNLm=1\nLabel0=%g\nValue0=%.0f\nDiskret0=10\nLbeg=0\nLend=%g\n\n"
                "[Cikl]\nIniCM=0\nNCM=1\nTakt0=%d\nSerial0=%d\nX0=1\nSum0=1\nLabel0=1\nLmin0=0\n"
                "Lmax0=100000000\nOffsBeg0=0\nOffsEnd0=0\n\n"
                "[Pulse]\nIniTP=0\nNTP=1\nLabel0=%d\nValue0=%d\n\n"
                "[Average]\nIniFlag=0\nIniAVR=0\nScaleAVR=%d\nNAVR=1\nAVR0=%d\nIniTime=0\nNTime=1\nTime0=15\n\n"
                "[Index]\nIndex=%.4f\nBC=%.1f\n",
                s.rangeKm, s.rangeKm * 10000.0, s.rangeKm, s.takt, s.serial, s.pulseNs, s.pulseNs, s.scaleAvr,
                s.averages, s.groupIndex, s.backscatterDb);
  return text;
}

namespace {

// The unit's identifier ([Unit] ID) and the first section after [Unit],
// which names its first laser.
void UnitAndLaser(const std::string& unitText, std::string& unit, std::string& laser)
{
  std::istringstream lines(unitText);
  std::string line;
  bool inUnit = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      const std::string name = line.substr(1, line.size() - 2);
      if (inUnit) {
        laser = name;
        return;
      }
      inUnit = name == "Unit";
    } else if (inUnit && line.rfind("ID=", 0) == 0) {
      unit = line.substr(3);
    }
  }
}

}  // namespace

std::string LaserFileText(const MeasureSettings& s, const std::string& unitText)
{
  std::string unit;
  std::string laser;
  UnitAndLaser(unitText, unit, laser);
  if (laser.empty())
    laser = unit;
  char text[512];
  std::snprintf(text, sizeof text,
                "[MAIN]\nOMID=%s\nLaserName=%s\n\n"
                "[%s]\nIniLm=0\nLbeg=0\nLend=%g\nIniCM=0\nIniTP=0\nIniFlag=0\nIniAVR=0\nScaleAVR=%d\nIniTime=0\n"
                "Index=%.4f\nBC=%.1f\n",
                unit.c_str(), laser.c_str(), laser.c_str(), s.rangeKm, s.scaleAvr, s.groupIndex, s.backscatterDb);
  return text;
}
