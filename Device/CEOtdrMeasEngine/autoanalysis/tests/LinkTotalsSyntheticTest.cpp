// End-to-end loss and return loss on a trace of the fibre model, against
// the link's truth.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "SyntheticLink.h"
#include "analysis/LinkTotals.h"
#include "analysis/TraceAccess.h"

namespace {

class LinkTotalsSynthetic : public ::testing::Test {
protected:
  // 2 km at 0.2 dB/km, a 0.3 dB splice, 2 km at 0.25 dB/km, a -50 dB end,
  // launched low enough that the power per pulse stays below full scale;
  // events at the front, the splice and the end as the analysis sets them.
  void Make()
  {
    ASSERT_TRUE(
        MakeSyntheticTrace("link name=two\n"
                           "acquisition wavelength=1550 pulse=100 spacing=1 range=6000 averages=16384 "
                           "launch=-20 noise=0.0001 bandwidth=100 seed=5\n"
                           "front reflectance=-55\n"
                           "fibre length=2000 attenuation=0.2\n"
                           "splice loss=0.3\n"
                           "fibre length=2000 attenuation=0.25\n"
                           "end reflectance=-50\n",
                           trace_));

    auto add = [&](double km, int16_t aci) {
      auto* e = new TSorBlockKeyEvents1E();
      e->EPT = static_cast<int32_t>(trace_.DistanceToTime(km));
      e->ACI = aci;
      trace_.KeyEvents->Events.Add(e);
      return e;
    };
    TSorBlockKeyEvents1E* front = add(0.0, 0);
    front->ML2 = static_cast<int32_t>(trace_.DistanceToTime(FrontEndKm));
    front->ML3 = static_cast<int32_t>(trace_.DistanceToTime(1.8));
    add(2.0, 200);
    end_ = add(4.0, 250);
    trace_.KeyEvents->TNKE = 3;
    trace_.KeyEvents->ELMP1 = 0;
    trace_.KeyEvents->ELMP2 = end_->EPT;
  }

  // Noise of one point's level (dB) in the fibre around km: the spread of
  // the differences of neighbours, over the square root of 2.
  double PointNoiseDb(double km)
  {
    const int32_t c = static_cast<int32_t>(DistanceToPoint(trace_, km));
    double s = 0;
    const int32_t n = 200;
    for (int32_t i = c - n / 2; i < c + n / 2; ++i) {
      const double d = LevelAtPoint(trace_, i + 1) - LevelAtPoint(trace_, i);
      s += d * d;
    }
    return std::sqrt(s / n / 2);
  }

  static constexpr double FrontEndKm = 0.05;  // behind the front reflection
  TSorData trace_;
  TSorBlockKeyEvents1E* end_ = nullptr;
};

}  // namespace

TEST_F(LinkTotalsSynthetic, EndToEndLossMatchesTheLink)
{
  Make();
  CalcEndToEndLoss(trace_);
  // 0.4 + 0.3 + 0.5 dB. Ls and Le are 4-point means: sigma / 2 each; 5
  // sigma of their difference, and 0.01 dB for the model's slopes.
  const double sigma = std::hypot(PointNoiseDb(0.6), PointNoiseDb(3.9)) / 2;
  EXPECT_NEAR(trace_.KeyEvents->EEL * 0.001, 1.2, 5 * sigma + 0.01) << "sigma " << sigma;
}

TEST_F(LinkTotalsSynthetic, ReturnLossMatchesTheLink)
{
  Make();
  // Returned energy per unit of pulse energy over half the pulse width:
  // each reflection R T^2, the backscatter 2 x 10^(BC/10) x the integral
  // of T^2 over one-way time (ns), from the front event's end marker on.
  const double nsPerKm = trace_.GroupIndex() / 299792.458 * 1e9;
  const double bs = 2 * std::pow(10.0, -trace_.FixedParameters->BC * 0.01) * nsPerKm;
  auto section = [](double fromKm, double toKm, double dbPerKm, double t2AtStart) {
    const double k = 2 * dbPerKm / 10 * std::numbers::ln10;  // of T^2 per km
    return t2AtStart * (std::exp(-k * fromKm) - std::exp(-k * toKm)) / k;
  };
  const double t2Splice = std::pow(10.0, -0.06);
  const double t2End = std::pow(10.0, -2 * 1.2 / 10);
  const double returned = std::pow(10.0, -55.0 / 10) + std::pow(10.0, -50.0 / 10) * t2End +
                          bs * section(FrontEndKm, 2.0, 0.2, 1.0) +
                          bs * section(0.0, 2.0, 0.25, std::pow(10.0, -0.08) * t2Splice);
  const double truth = -10 * std::log10(returned);

  const int32_t stored = UpdateLinkOrl(trace_);
  EXPECT_EQ(trace_.KeyEvents->RLMP2, end_->EPT);
  // The start level is one point's level, doubled in the result: 5 sigma
  // of it, and 0.05 dB for the backscatter under the front peak and the
  // receiver's response.
  const double sigma = 2 * PointNoiseDb(FrontEndKm + 0.1);
  EXPECT_NEAR(stored * 0.001, truth, 5 * sigma + 0.05) << "sigma " << sigma;
}
