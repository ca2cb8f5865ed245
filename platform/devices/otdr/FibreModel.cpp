#include "otdr/FibreModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "otdr/BackscatterRipple.h"
#include "otdr/GaussianNoise.h"

namespace {

constexpr double Ln10 = 2.302585092994046;

// Power ratio of a reflectance in dB; 0 for none.
double ReflectedFraction(double reflectanceDb)
{
  return reflectanceDb > NoReflection ? std::pow(10.0, reflectanceDb / 10.0) : 0.0;
}

// Round-trip transmission of a one-way loss in dB.
double RoundTrip(double lossDb) { return std::pow(10.0, -2.0 * lossDb / 10.0); }

// Finest step of the receiver simulation per point.
constexpr int32_t MaxSubsteps = 256;

// Echoes weaker than this fraction of the pulse lie far below any
// backscatter and are not placed.
constexpr double FaintestEcho = 1e-11;

// The ripple and the wander draw their own numbers: the receiver noise of a
// seed stays what it is without them.
constexpr uint64_t RippleStream = 0x52697070ull;
constexpr uint64_t WanderStream = 0x57616e64ull;

}  // namespace

double PulsePowerForLaunchLevel(double launchLevelDb, double backscatterDb, double pulseWidthNs)
{
  // backscatter = P x 10^(BC/10) x W, and its level is 5 x log10 of it.
  return std::pow(10.0, launchLevelDb / 5.0) / (std::pow(10.0, backscatterDb / 10.0) * pulseWidthNs);
}

FibreModel::FibreModel(const FibreLink& link) : link_(link)
{
  frontReturn_ = ReflectedFraction(link.frontReflectanceDb);
  double t = 0.0;
  double fibre = 0.0;
  double loss = 0.0;
  double t2 = 1.0;
  double cumulative = 0.0;
  bool ended = false;
  for (size_t k = 0; k < link.sections.size() && !ended; ++k) {
    const FibreSection& s = link.sections[k];
    const double speed = OtdrSpeedOfLightMPerNs / s.groupIndex;  // m per ns
    const double duration = s.lengthM / speed;
    // T^2 falls by 2 x attenuation (dB) per one-way metre, as exp(-decay t).
    const double decay = 2.0 * s.attenuationDbPerKm / 1000.0 * speed * Ln10 / 10.0;
    const double density = 2.0 * std::pow(10.0, s.backscatterDb / 10.0);
    if (duration > 0.0) {
      segments_.push_back({t, t + duration, density, t2, decay, loss, cumulative, s.backscatterDb});
      const double fall = std::exp(-decay * duration);
      cumulative += decay > 0.0 ? density * t2 * (1.0 - fall) / decay : density * t2 * duration;
      t2 *= fall;
      loss += s.attenuationDbPerKm * s.lengthM / 1000.0;
      t += duration;
      fibre += s.lengthM;
    }

    PlacedEvent placed;
    placed.kind = s.end.kind;
    placed.timeNs = t;
    placed.fibreM = fibre;
    placed.lossDb = s.end.IsTerminal() ? 0.0 : s.end.lossDb;
    placed.reflectanceDb = s.end.reflectanceDb;
    // The light reflects before it passes the event's loss.
    placed.returnFraction = ReflectedFraction(s.end.reflectanceDb) * t2;
    placed.lossBeforeDb = loss;
    ended = s.end.IsTerminal() || k + 1 == link.sections.size();
    if (!ended) {
      // A change of backscatter coefficient shows as half its size on the
      // one-way scale: the source of gainers.
      placed.stepDb = s.end.lossDb + (s.backscatterDb - link.sections[k + 1].backscatterDb) / 2.0;
      loss += s.end.lossDb;
      t2 *= RoundTrip(s.end.lossDb);
    }
    events_.push_back(placed);
  }
  endNs_ = t;

  if (link.allGhosts) {
    PlaceAllGhosts();
  } else if (link.ghosts && frontReturn_ > 0.0) {
    // The strongest return bounces off the front connector and comes back
    // once more: an echo at twice its time.
    const PlacedEvent* strongest = nullptr;
    for (const PlacedEvent& e : events_)
      if (e.returnFraction > 0.0 && (strongest == nullptr || e.returnFraction > strongest->returnFraction))
        strongest = &e;
    if (strongest != nullptr) {
      PlacedEvent ghost;
      ghost.kind = LinkEventKind::Connector;
      ghost.ghost = true;
      ghost.timeNs = 2.0 * strongest->timeNs;
      ghost.returnFraction = frontReturn_ * strongest->returnFraction * strongest->returnFraction;
      ghost.reflectanceDb = 10.0 * std::log10(ghost.returnFraction);
      events_.push_back(ghost);
    }
  }
}

void FibreModel::PlaceAllGhosts()
{
  // Light reflected at a runs back to an earlier reflector b, forward again
  // to c and home: one-way time a + c - b, power Ra Rb Rc T2(a) T2(c) /
  // T2(just behind b). The front (no loss) is a reflector too. a and c
  // apart are two paths (a first or c first) of the same time and power.
  struct Reflector {
    double timeNs, reflected, returned, t2Behind;
  };
  std::vector<Reflector> reflectors;
  if (frontReturn_ > 0.0)
    reflectors.push_back({0.0, frontReturn_, frontReturn_, 1.0});
  for (const PlacedEvent& e : events_)
    if (e.returnFraction > 0.0) {
      const double fraction = ReflectedFraction(e.reflectanceDb);
      reflectors.push_back({e.timeNs, fraction, e.returnFraction, e.returnFraction / fraction * RoundTrip(e.lossDb)});
    }
  std::vector<PlacedEvent> echoes;
  for (size_t b = 0; b < reflectors.size(); ++b)
    for (size_t a = b + 1; a < reflectors.size(); ++a)
      for (size_t c = a; c < reflectors.size(); ++c) {
        const Reflector& rb = reflectors[b];
        if (!(reflectors[a].timeNs > rb.timeNs))
          continue;
        const double paths = a == c ? 1.0 : 2.0;
        const double power = paths * reflectors[a].returned * reflectors[c].returned * rb.reflected / rb.t2Behind;
        if (power < FaintestEcho)
          continue;
        PlacedEvent ghost;
        ghost.kind = LinkEventKind::Connector;
        ghost.ghost = true;
        ghost.timeNs = reflectors[a].timeNs + reflectors[c].timeNs - rb.timeNs;
        ghost.returnFraction = power;
        ghost.reflectanceDb = 10.0 * std::log10(power);
        echoes.push_back(ghost);
      }
  std::sort(echoes.begin(), echoes.end(),
            [](const PlacedEvent& x, const PlacedEvent& y) { return x.timeNs < y.timeNs; });
  events_.insert(events_.end(), echoes.begin(), echoes.end());
}

const FibreModel::Segment* FibreModel::SegmentAt(double t) const
{
  if (segments_.empty())
    return nullptr;
  auto it =
      std::upper_bound(segments_.begin(), segments_.end(), t, [](double v, const Segment& s) { return v < s.startNs; });
  if (it == segments_.begin())
    return &segments_.front();
  return &*(it - 1);
}

double FibreModel::Cumulative(double t) const
{
  if (t <= 0.0 || segments_.empty())
    return 0.0;
  const Segment* s = SegmentAt(t);
  const double x = std::min(t, s->endNs) - s->startNs;
  if (s->decayPerNs > 0.0)
    return s->cumulative + s->density * s->t2Start * (1.0 - std::exp(-s->decayPerNs * x)) / s->decayPerNs;
  return s->cumulative + s->density * s->t2Start * x;
}

double FibreModel::BackscatterAt(double t) const
{
  const Segment* s = SegmentAt(t);
  return s != nullptr ? s->backscatterDb : -80.0;
}

double FibreModel::LossAt(double t) const
{
  double loss = 0.0;
  if (const Segment* s = SegmentAt(t); s != nullptr) {
    const double x = std::clamp(t, s->startNs, s->endNs) - s->startNs;
    // decay is per ns of T^2 in natural units: back to one-way dB.
    // The segment's start loss holds every event before it.
    loss = s->lossStartDb + s->decayPerNs * x * 10.0 / Ln10 / 2.0;
  }
  return loss;
}

double FibreModel::BackscatterPower(double t, double pulseWidthNs) const
{
  // The pulse covers W/2 of one-way time: backscatter from (t - W/2, t].
  return Cumulative(t) - Cumulative(t - pulseWidthNs / 2.0);
}

double FibreModel::AddReflections(double t, double pulseWidthNs, double power) const
{
  const double window = pulseWidthNs / 2.0;
  if (t >= 0.0 && t < window)
    power += frontReturn_;
  for (const PlacedEvent& e : events_)
    if (e.returnFraction > 0.0 && e.timeNs <= t && t < e.timeNs + window)
      power += e.returnFraction;
  return power;
}

double FibreModel::OpticalPower(double t, double pulseWidthNs, double pulsePower) const
{
  return pulsePower * AddReflections(t, pulseWidthNs, BackscatterPower(t, pulseWidthNs));
}

std::vector<double> FibreModel::ReceiverSignal(const OtdrAcquisition& a) const
{
  std::vector<double> out(static_cast<size_t>(std::max(a.points, 0)));
  // The ripple covers the lit fibre seen through the pulse; reflections
  // and the dark fibre after the end carry none.
  const double from = std::min(a.startNs, 0.0);
  const double to = std::min(a.startNs + static_cast<double>(out.size()) * a.sampleSpacingNs, endNs_ + a.pulseWidthNs);
  const BackscatterRipple ripple(a.rippleDb, a.rippleLengthNs, from, to, a.seed ^ RippleStream);
  const BackscatterRipple wander(a.wanderDb, a.wanderLengthNs, from, to, a.seed ^ WanderStream);
  const auto light = [&](double t) {
    double backscatter = BackscatterPower(t, a.pulseWidthNs);
    if (!ripple.Empty() || !wander.Empty())
      backscatter *= ripple.FactorAt(t) * wander.FactorAt(t);
    return a.pulsePower * AddReflections(t, a.pulseWidthNs, backscatter);
  };
  const bool filtered = a.bandwidthMHz > 0.0;
  const bool recovers = a.recoveryAmplitude > 0.0 && a.recoveryTimeNs > 0.0;
  if (!filtered && !recovers) {
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = std::min(light(a.startNs + static_cast<double>(i) * a.sampleSpacingNs), a.saturation);
    return out;
  }

  // Receiver time constants are in real (round-trip) time; one step of h
  // one-way ns lasts 2h of real time.
  const double tau = filtered ? 1000.0 / (2.0 * std::numbers::pi * a.bandwidthMHz) : 0.0;
  double finest = a.pulseWidthNs / 8.0;  // a quarter of the pulse's one-way span
  if (filtered)
    finest = std::min(finest, tau / 4.0);
  if (recovers)
    finest = std::min(finest, a.recoveryTimeNs / 4.0);
  const int32_t sub = std::clamp(static_cast<int32_t>(std::ceil(a.sampleSpacingNs / finest)), 1, MaxSubsteps);
  const double h = a.sampleSpacingNs / sub;
  const double follow = filtered ? 1.0 - std::exp(-2.0 * h / tau) : 1.0;
  const double keep = recovers ? std::exp(-2.0 * h / a.recoveryTimeNs) : 0.0;

  // Start at the pulse (time 0) when the points begin later.
  int64_t j = a.startNs > 0.0 ? -static_cast<int64_t>(std::ceil(a.startNs / h)) : 0;
  const int64_t last = static_cast<int64_t>(out.size() - (out.empty() ? 0 : 1)) * sub;
  double y = 0.0;
  double tail = 0.0;
  for (; j <= last && !out.empty(); ++j) {
    const double t = a.startNs + static_cast<double>(j) * h;
    y += follow * (light(t) - y);
    const double overdrive = std::max(y - a.saturation, 0.0);
    tail = tail * keep + a.recoveryAmplitude * overdrive * (1.0 - keep);
    if (j >= 0 && j % sub == 0)
      out[static_cast<size_t>(j / sub)] = std::min(std::min(y, a.saturation) + tail, a.saturation);
  }
  return out;
}

BackscatterCurve FibreModel::Acquire(const OtdrAcquisition& a) const
{
  BackscatterCurve curve;
  curve.samples = ReceiverSignal(a);
  curve.startNs = a.startNs;
  curve.spacingNs = a.sampleSpacingNs;
  curve.averages = std::max(a.averages, 1);
  curve.darkLevel = a.darkLevel;
  const double span = 1.0 - a.darkLevel;
  // The sum of N converter readings resolves 1/(codes x N) of full scale.
  const double quantum = 1.0 / (static_cast<double>(std::max(a.converterCodes, 1)) * curve.averages);
  curve.quantum = quantum / span;
  curve.noiseSigma = a.noiseSigma / std::sqrt(static_cast<double>(curve.averages));
  const double top = a.darkLevel + span * a.saturation;

  GaussianNoise noise(a.seed);
  for (double& s : curve.samples) {
    const double n = noise.Next();
    double v = a.darkLevel + span * s;
    // A clipped receiver shows no noise.
    if (s < a.saturation)
      v += span * curve.noiseSigma * n;
    v = std::clamp(v, 0.0, std::min(top, 1.0));
    v = std::round(v / quantum) * quantum;
    s = (v - a.darkLevel) / span;
  }
  return curve;
}
