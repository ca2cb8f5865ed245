// The physics of the simulated OTDR: where the events of a link lie in
// time, what light comes back for one pulse, and what an averaged
// acquisition of it looks like.
//
// Conventions: times are one-way times in ns from the front connector;
// powers are in units of the receiver's span. A rectangular pulse of width
// W (ns, round trip) covers W/2 of one-way time; the backscatter of a
// uniform fibre of coefficient BC is pulsePower x 10^(BC/10) x W x T^2, T^2
// being the round-trip transmission to the point, and a reflection of R dB
// returns pulsePower x 10^(R/10) x T^2 for W/2 of one-way time. So a peak
// stands 10^((R - BC - 10 log10 W)/10) above the backscatter, and on the
// 5 x log10 scale the backscatter falls by the fibre's attenuation in dB/km.
#pragma once

#include <vector>

#include "otdr/BackscatterCurve.h"
#include "otdr/FibreLink.h"
#include "otdr/OtdrAcquisition.h"

// One event as placed by the model.
struct PlacedEvent {
  LinkEventKind kind = LinkEventKind::Splice;
  bool ghost = false;   // an echo, not a feature of the fibre
  double timeNs = 0.0;  // one-way time of the event
  double fibreM = 0.0;  // position along the fibre (ghosts: none, 0)
  double lossDb = 0.0;  // insertion loss
  double stepDb = 0.0;  // apparent step of the backscatter, one-way dB
  double reflectanceDb = NoReflection;
  double returnFraction = 0.0;  // reflected power per unit of pulse power
  double lossBeforeDb = 0.0;    // one-way loss from the front to the event
};

class FibreModel {
public:
  explicit FibreModel(const FibreLink& link);

  const FibreLink& Link() const { return link_; }
  // The link's events up to and including its end, then the ghost if any.
  const std::vector<PlacedEvent>& Events() const { return events_; }
  // One-way time of the end of the lit fibre.
  double EndTimeNs() const { return endNs_; }
  // Backscatter coefficient of the fibre at time t (the last section's
  // beyond the end, the first's before the start).
  double BackscatterAt(double t) const;
  // One-way loss in dB from the front to time t (fibre and events).
  double LossAt(double t) const;

  // Optical power at the receiver at one-way time t for one pulse, before
  // the receiver (span units).
  double OpticalPower(double t, double pulseWidthNs, double pulsePower) const;
  // Receiver output at the acquisition's points without noise: bandwidth,
  // saturation and the overload recovery tail applied (span units).
  std::vector<double> ReceiverSignal(const OtdrAcquisition& acquisition) const;
  // The averaged, noisy, quantised curve; the same for the same seed.
  BackscatterCurve Acquire(const OtdrAcquisition& acquisition) const;

private:
  // A stretch of lit fibre between two events.
  struct Segment {
    double startNs, endNs;
    double density;      // backscatter per ns of one-way time, at T^2 = 1
    double t2Start;      // round-trip transmission at the start
    double decayPerNs;   // of T^2, per ns of one-way time
    double lossStartDb;  // one-way loss at the start
    double cumulative;   // backscatter integral up to the start
    double backscatterDb;
  };
  // Echoes between every pair of reflectors (ghosts=all).
  void PlaceAllGhosts();
  // Per unit of pulse power: the fibre's backscatter at t, and power with
  // the returns of the reflections at t added (front, events, echoes).
  double BackscatterPower(double t, double pulseWidthNs) const;
  double AddReflections(double t, double pulseWidthNs, double power) const;
  // Integral of density x T^2 from 0 to t.
  double Cumulative(double t) const;
  const Segment* SegmentAt(double t) const;

  FibreLink link_;
  std::vector<Segment> segments_;
  std::vector<PlacedEvent> events_;
  double frontReturn_ = 0.0;
  double endNs_ = 0.0;
};
