// Noisy synthetic sets against reviewed golden profiles. A golden file
// holds the computed profile as means per 100 m (outside the zones after
// events and zone edges); the test recomputes it, compares it with the
// file, and checks every golden value against the true profile within the
// tolerance the noise allows:
//   tol = |clean - truth| + 5 (sigma / sqrt(N) + sigma / sqrt(Nref)) / S(T)
// with sigma the level noise (dB), N the points of the bin, Nref the points
// of the reference window the computation levels the trace with, S(T) the
// level change per kelvin at the bin's true temperature, and clean the same
// bin of the noiseless set (what the road itself leaves). Five standard
// deviations: a seeded set passing by chance is then not plausible.
// THERMO_WRITE_GOLDEN=1 rewrites the files (then review them and the diff).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "ThermoSets.h"
#include "standin/path.h"
#include "thermo/CalcTemperatureTrace.h"
#include "thermo/CalcThermoSensorTrace.h"
#include "thermo/ThermoGeometry.h"
#include "thermo/ThermoSensorTrace.h"
#include "thermo/ThermoTrace.h"
#include "win/TempMachine.h"

namespace {

enum class Road { SingleMode, MultimodePair, MultimodeReference };

struct GoldenCase {
  const char* golden;
  Road road;
  double sigmaDb;
  uint32_t seed;
};

const GoldenCase Cases[] = {
    {"single-mode-noisy.golden", Road::SingleMode, 0.01, 11},
    {"multimode-pair-noisy.golden", Road::MultimodePair, 0.003, 12},
    {"multimode-reference-noisy.golden", Road::MultimodeReference, 0.003, 13},
};

constexpr double DegDb = 0.0135;
constexpr double BinKm = 0.1;
constexpr int32_t LeastPointsInBin = 20;

struct Bin {
  double startKm = 0;
  double endKm = 0;
  int32_t points = 0;
  double temp = 0;
  double truth = 0;
};

struct SetRun {
  AntiStokesSet set;
  std::vector<Bin> bins;
  double referencePoints = 0;
};

// Mean temperature per bin over the points a comparison keeps; bins whose
// kept points do not share one true temperature are left out.
std::vector<Bin> Bins(const AntiStokesSet& set, int32_t from)
{
  const TSorData& t = *set.thermo;
  ThermoGeometry g;
  g.Read(t);
  std::vector<Bin> bins;
  const int32_t n = std::min(t.DataPoints->GetPointsCount(), set.eventPoints.back());
  Bin bin;
  int32_t current = -1;
  bool mixed = false;
  const auto close = [&] {
    if (current >= 0 && !mixed && bin.points >= LeastPointsInBin) {
      bin.temp /= bin.points;
      bins.push_back(bin);
    }
  };
  for (int32_t i = from; i < n; ++i) {
    const double x = g.X(t, t.FixedParameters->PointToTime(i));
    const int32_t b = static_cast<int32_t>(std::floor(x / BinKm + 1e-9));
    if (b != current) {
      close();
      current = b;
      bin = Bin{b * BinKm, (b + 1) * BinKm, 0, 0, 0};
      mixed = false;
    }
    if (NearEventOrEdge(set, i, 2))
      continue;
    const double truth = set.truth[static_cast<size_t>(i)];
    if (bin.points > 0 && truth != bin.truth)
      mixed = true;
    bin.truth = truth;
    bin.temp += -t.DataPoints->GetLevel(i);  // a temperature trace holds -T
    ++bin.points;
  }
  close();
  return bins;
}

SetRun Compute(const GoldenCase& c, double sigmaDb)
{
  SetRun run;
  std::string error;
  const AntiStokesNoise noise{sigmaDb, c.seed};
  switch (c.road) {
  case Road::SingleMode: {
    EXPECT_TRUE(MakeAntiStokesSet(ReadThermoData("single-mode.link"), ThermoProfile("hot-section.profile"), DegDb,
                                  1700000000, run.set, error, noise))
        << error;
    EXPECT_EQ(1, GetThermoSensorTrace(run.set.thermo.get(), run.set.rayleigh.get(), ThermoSettings()));
    // The reference section: the middle 30 % of the first fibre.
    run.referencePoints = 0.3 * run.set.eventPoints[1];
    run.bins = Bins(run.set, run.set.eventPoints[1] / 4);
    break;
  }
  case Road::MultimodePair: {
    EXPECT_TRUE(MakeMultimodePair(ReadThermoData("multimode.link"), ThermoProfile("multimode.profile"), DegDb, -0.11,
                                  1700000000, run.set, error, noise))
        << error;
    EXPECT_EQ(1, GetMultimodeThermoTrace(run.set.thermo.get(), nullptr, ThermoSettings()));
    ThermoGeometry g;
    g.Read(*run.set.thermo);
    run.referencePoints = 0.2 / g.dx;  // the pair's 0.2 km level window
    run.bins = Bins(run.set, 20);
    break;
  }
  case Road::MultimodeReference: {
    EXPECT_TRUE(MakeMultimodeReferenceSet(ReadThermoData("multimode.link"), ThermoProfile("multimode.profile"), DegDb,
                                          0.11, 1700000000, run.set, error, noise))
        << error;
    EXPECT_EQ(1, GetMultimodeThermoTrace(run.set.thermo.get(), run.set.templ.get(), ThermoSettings()));
    // The level window: event 1's lead-in section of the template.
    const TSorBlockKeyEvents1E& e = *run.set.templ->KeyEvents->Events.At(1);
    run.referencePoints = (static_cast<double>(e.ML1) - e.ML0) / run.set.templ->FixedParameters->PointToTime(1);
    run.bins = Bins(run.set, 20);
    break;
  }
  }
  return run;
}

// Level change (dB) per kelvin at temperature t.
double Sensitivity(Road road, double t, double t0)
{
  if (road == Road::SingleMode)
    return std::fabs(AntiStokesLevelDifference(t + 0.5, DegDb, t0) - AntiStokesLevelDifference(t - 0.5, DegDb, t0));
  return TemperatureScaledFactor(DegDb, t);
}

std::string Format(const GoldenCase& c, const std::vector<Bin>& bins)
{
  std::ostringstream out;
  char line[128];
  std::snprintf(line, sizeof line, "# %s: level noise %.4f dB, seed %u; mean temperature per 100 m\n", c.golden,
                c.sigmaDb, c.seed);
  out << line << "# start-km end-km points temp-c\n";
  for (const Bin& b : bins) {
    std::snprintf(line, sizeof line, "%.3f %.3f %d %.3f\n", b.startKm, b.endKm, b.points, b.temp);
    out << line;
  }
  return out.str();
}

std::vector<Bin> ReadGolden(const std::string& path)
{
  std::ifstream in(path);
  std::vector<Bin> bins;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream s(line);
    Bin b;
    s >> b.startKm >> b.endKm >> b.points >> b.temp;
    if (s)
      bins.push_back(b);
  }
  return bins;
}

}  // namespace

TEST(ThermoGolden, NoisySetsMatchTheirReviewedProfiles)
{
  win::testing::TempMachine machine;
  win::SetProgramFolder(machine.Root());
  for (const GoldenCase& c : Cases) {
    SCOPED_TRACE(c.golden);
    const SetRun clean = Compute(c, 0);
    const SetRun noisy = Compute(c, c.sigmaDb);
    ASSERT_EQ(clean.bins.size(), noisy.bins.size());
    ASSERT_GE(noisy.bins.size(), 10u);
    const std::string path = std::string(THERMO_GOLDEN) + "/" + c.golden;
    if (std::getenv("THERMO_WRITE_GOLDEN") != nullptr) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << Format(c, noisy.bins);
    }
    const std::vector<Bin> golden = ReadGolden(path);
    ASSERT_EQ(noisy.bins.size(), golden.size()) << path;
    const double t0 = InstrumentTemperature(*clean.set.thermo);
    for (size_t b = 0; b < golden.size(); ++b) {
      const Bin& now = noisy.bins[b];
      const Bin& file = golden[b];
      SCOPED_TRACE(file.startKm);
      // The file is this computation's result.
      EXPECT_NEAR(file.startKm, now.startKm, 1e-9);
      EXPECT_EQ(file.points, now.points);
      EXPECT_NEAR(file.temp, now.temp, 0.0015);
      // And within the noise of the truth.
      const double s = Sensitivity(c.road, now.truth, t0);
      const double spread = c.sigmaDb / std::sqrt(now.points) + c.sigmaDb / std::sqrt(noisy.referencePoints);
      const double tol = std::fabs(clean.bins[b].temp - now.truth) + 5 * spread / s;
      EXPECT_NEAR(now.truth, file.temp, tol);
      EXPECT_LT(std::fabs(clean.bins[b].temp - now.truth), 0.5);
    }
  }
}
