// Synthetic anti-Stokes measurement sets for the temperature computations:
// Rayleigh traces of a described link from the fibre model, and anti-Stokes
// traces made from them by the physics alone (the round trip's decay, the
// anti-Stokes law at each point's temperature, the pulse), never by the
// computations they test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sor/TSorData.h"

// "unit temp=C" (the instrument's temperature, default 25) and any number
// of "zone start-m=A end-m=B temp=C" lines (distances along the trace).
struct TemperatureZone {
  double startM = 0;
  double endM = 0;
  double tempC = 0;
};
struct TemperatureProfile {
  double unitC = 25.0;
  std::vector<TemperatureZone> zones;
  // Temperature at a distance (m): the last zone that holds it, else unitC.
  double At(double m) const;
};
bool ParseTemperatureProfile(const std::string& text, TemperatureProfile& out, std::string& error);
bool LoadTemperatureProfile(const std::string& path, TemperatureProfile& out, std::string& error);

// Measurement noise of the anti-Stokes trace: Gaussian, independent per
// point, sigmaDb on its levels; the same seed gives the same set.
struct AntiStokesNoise {
  double sigmaDb = 0;
  uint32_t seed = 1;
};

struct AntiStokesSet {
  std::unique_ptr<TSorData> rayleigh;  // single mode: 1550 nm with key events; null for multimode
  std::unique_ptr<TSorData> templ;     // multimode with reference: the template, embedding its "SOR" trace
  std::unique_ptr<TSorData> thermo;    // the trace to convert: "SOR", "ATP", TEMP, OMSN
  std::string unitPatch;               // etc/unit_patch.ini for the module serial
  std::vector<double> truth;           // temperature per point of the finished trace
  std::vector<int32_t> eventPoints;    // points of the fibre events (front first)
  double halfPulsePoints = 0;          // half the pulse length in points
};

// Single mode: linkText at 1550 nm (the Rayleigh trace) and 1625 nm (the
// trace that embeds the anti-Stokes trace). degDb is Thermo.ini deg_db.
bool MakeAntiStokesSet(const std::string& linkText, const TemperatureProfile& profile, double degDb, uint32_t date,
                       AntiStokesSet& out, std::string& error, const AntiStokesNoise& noise = {});

// Multimode (FT 651): an anti-Stokes trace that embeds its Rayleigh trace,
// for the pair computation with deltaDbKm (Thermo.ini delta_dbkm).
bool MakeMultimodePair(const std::string& linkText, const TemperatureProfile& profile, double degDb, double deltaDbKm,
                       uint32_t date, AntiStokesSet& out, std::string& error, const AntiStokesNoise& noise = {});

// Multimode with a template (FT 651): the link's anti-Stokes light has
// templDeltaDbKm less attenuation than its Rayleigh light after the first
// fibre and 0.05 dB more loss at the first event; out.templ is a template
// trace of the link, taken at the unit's temperature, whose events record
// those differences against its embedded "SOR" trace; out.thermo the
// anti-Stokes trace embedding its Rayleigh trace, for the computation
// against the template's event model.
bool MakeMultimodeReferenceSet(const std::string& linkText, const TemperatureProfile& profile, double degDb,
                               double templDeltaDbKm, uint32_t date, AntiStokesSet& out, std::string& error,
                               const AntiStokesNoise& noise = {});

// The profile as "point km temp" lines.
std::string FormatProfileTruth(const AntiStokesSet& set);

// sorgen's anti-Stokes command: writes OUTBASE_1550.sor and OUTBASE_1625.sor
// (single mode) or OUTBASE_mm.sor (multimode), unit_patch.ini beside them
// and OUTBASE.profile (the truth). 0 done, 1 with a message on stderr.
int WriteAntiStokesSet(bool multimode, const std::string& profilePath, const std::string& linkPath,
                       const std::string& outBase, uint32_t date);
