// The simulated acquisition: plan start, cycles, accumulator and block
// reads, noise statistics.
#include "otdr/device/OtdrDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "otdr/GaussianNoise.h"
#include "otdr/device/OtdrWire.h"

using namespace otdrwire;

// Decodes the plan from data memory at the personality's plan address and answers kAck, or 0x00
// when it does not decode. In that case the previous plan and its sums stay in place.
void OtdrDevice::StartPlanned()
{
  OtdrPlan plan;
  bool ok = OtdrPlan::Decode(&dm_[personality_.planAddress], plan);
  if (ok) {
    plan_ = plan;
    sums_.assign(static_cast<size_t>(plan.TotalPositions()), 0);
  }
  shots_ = 0;
  overload_ = -1;
  cycleRunning_ = false;
  // The remembered window belongs to the earlier sums, so a continued accumulator read must not
  // use it after a start.
  lastX_ = {};
  Queue({static_cast<uint8_t>(ok ? kAck : 0x00)});
}

double OtdrDevice::DarkZero() const
{
  double z = personality_.darkZeroRatio;
  if (Features().hostOffsetDac)
    z = 0.13 + (static_cast<double>(offsetDac_) - 22528.0) * 2e-6;  // the offset converter
  if (personality_.apd) {
    double k = (regs_[0x08] & 0xFE) / 128.0;
    z += 0.5 * k * k * k * k;
  }
  return std::clamp(z, 0.0, 1.0);
}

// The noise of one reading, in converter codes. The APD bias raises it with k squared, so a
// register value of 0x80 makes it four times the personality's figure.
double OtdrDevice::NoiseSigma() const
{
  double sigma = personality_.noiseCodes;
  if (personality_.apd) {
    double k = (regs_[0x08] & 0xFE) / 128.0;
    sigma *= 1.0 + 3.0 * k * k;
  }
  return sigma;
}

// Needs a decoded plan, as do PositionNs, CycleMs and MeanCodes, because plan_ is dereferenced
// unchecked. The result may be negative.
double OtdrDevice::TimeZeroNs() const
{
  // The module's derived start delay: k ticks, one point spacing and the 12
  // half ticks of its hardware constant, beyond the personality's fixed
  // delay. k = (Takt - 2) / 2 - 1 for Serial 1, Takt / 2 for Serial > 1 and
  // Takt > 2, else 0 (integer divisions).
  const OtdrPlan& plan = *plan_;
  double dt = personality_.TickNs();
  int takt = plan.takt, serial = plan.serial;
  // Takt 4 gives k = 0 with Serial 1 and k = 2 with Serial 2; the two results agree, at the
  // personality's delay less 2 ticks.
  int k = serial == 1 ? (takt - 2) / 2 - 1 : (takt > 2 ? takt / 2 : 0);
  // Multiplying by dt first makes the last term a floating-point one; takt / serial alone would
  // drop the fraction.
  return personality_.delayNs - 6.0 * dt + k * dt + dt * takt / serial;
}

// With takt 4 and serial 2, position 3 lies 6 ticks after position 0.
double OtdrDevice::PositionNs(double position) const
{
  const OtdrPlan& plan = *plan_;
  return position * plan.takt / plan.serial * personality_.TickNs();
}

// One shot lasts until the last position's two-way time plus 2000 ns, and every shot is repeated
// for each of the serial steps. With a last time of 98000 ns, serial 2 and 1000 shots, the cycle
// takes 200 ms.
double OtdrDevice::CycleMs(uint32_t shots) const
{
  const OtdrPlan& plan = *plan_;
  double dt = personality_.TickNs();
  double last = TimeZeroNs() + 4.0 * plan.startSample4 * dt + PositionNs(static_cast<double>(plan.TotalPositions()));
  double periodNs = std::max(last, 0.0) + 2000.0;
  return static_cast<double>(shots) * plan.serial * periodNs / 1e6;
}

// Computes the noise-free reading of each position once and reuses it until an input changes. The
// returned reference is to the member, so a later call may overwrite what it shows.
const std::vector<double>& OtdrDevice::MeanCodes()
{
  const OtdrPlan& plan = *plan_;
  std::ostringstream key;
  // The key must name every changeable input of the calculation below; one left out would let old
  // codes survive a change. Segment bases and overload codes are absent because the codes do not
  // depend on them.
  key << plan.serial << ',' << plan.takt << ',' << plan.pulseTicks << ',' << plan.startSample4 << ','
      << plan.extraSample4 << ',' << int(regs_[0x08]) << ',' << int(regs_[0x0A]) << ',' << offsetDac_;
  for (const auto& s : plan.segments)
    key << ',' << s.length;
  if (key.str() == meanCodesKey_)
    return meanCodes_;
  meanCodesKey_ = key.str();

  const OtdrPersonality& p = personality_;
  double dt = p.TickNs();
  uint8_t sw = regs_[0x0A];
  // Port code in bits 3 and 0: 00 = 0, 10 = 1, 01 = 2, 11 = 3.
  size_t port = ((sw >> 3) & 1u) + ((sw & 1u) << 1);
  // Bit 1 has opposite meanings: on port 0 a set bit selects low power, on the other ports a clear
  // one does. So 0x08 is port 1 at low power and 0x0A is port 1 at full power.
  bool lowPower = ((sw >> 1) & 1u) != (port != 0 ? 1u : 0u);
  bool lit = plan.pulseTicks > 0 && !(sw & 0x20) && !(sw & 0x80) && port < p.lasers.size();
  double gain = 1.0;
  if (sw & 0x40)
    gain *= p.mainGain;
  if (sw & 0x04)
    gain /= p.lowGainFactor;
  if (lowPower)
    gain /= p.lowPowerFactor;
  double power = 0.0;
  if (lit) {
    double bc = fibre_.Link().sections.empty() ? -80.0 : fibre_.Link().sections.front().backscatterDb;
    power = PulsePowerForLaunchLevel(p.lasers[port].launchDb, bc, 1000.0);
  }
  double widthNs = plan.pulseTicks * dt;
  double z = DarkZero();
  // Light pulls the reading down from the dark level: no light gives the whole span, and a signal
  // of 1 or more gives 0.
  double span = p.fullScale * (1.0 - z);

  meanCodes_.assign(static_cast<size_t>(plan.TotalPositions()), 0.0);
  size_t i = 0;
  for (size_t k = 0; k < plan.segments.size(); ++k) {
    for (uint16_t j = 0; j < plan.segments[k].length; ++j, ++i) {
      // Two-way time of the fine position after the pulse.
      double tau = TimeZeroNs() + 4.0 * plan.startSample4 * dt + PositionNs(static_cast<double>(i));
      // The extra delay applies once to all segments after the first; it does not grow with the
      // segment number.
      if (k > 0)
        tau += 4.0 * plan.extraSample4 * dt;
      // The fibre model is asked at half the two-way time, the one-way time to the scattering
      // point.
      double s = lit ? fibre_.OpticalPower(tau / 2.0, widthNs, power) * gain : 0.0;
      meanCodes_[i] = std::clamp(span * (1.0 - s), 0.0, static_cast<double>(p.fullScale));
    }
  }
  return meanCodes_;
}

// Adds the whole cycle to the sums at once, using the registers as they are now; only the reply
// waits until the cycle would have ended. Without a plan nothing is queued.
void OtdrDevice::RunCycles(uint16_t cycles)
{
  if (!plan_)
    return;
  // A cycle requested while another runs begins when that one ends, so their durations add up.
  uint64_t start = std::max(now_, cycleRunning_ ? cycleReadyMs_ : now_);
  // The copy is taken only when no cycle is running, so a chain of cycles keeps the state from
  // before its first one.
  if (!cycleRunning_) {
    sumsBeforeCycle_ = sums_;
    shotsBeforeCycle_ = shots_;
  }
  uint32_t shots = static_cast<uint32_t>(cycles) * plan_->shotsPerCycle;
  const std::vector<double>& mean = MeanCodes();
  // The serial number gives each cycle its own noise seed, derived from the personality's seed.
  GaussianNoise noise(personality_.seed * 1000003u + ++cycleSerial_);
  double n = shots;
  // One draw stands for the sum of n readings, whose spread grows with the square root of n: 100
  // shots at sigma 2 give 20.
  double sigma = NoiseSigma() * std::sqrt(n);
  int64_t top = static_cast<int64_t>(shots) * personality_.fullScale;
  for (size_t i = 0; i < sums_.size() && i < mean.size(); ++i) {
    double v = n * mean[i] + (shots ? sigma * noise.Next() : 0.0);
    sums_[i] += std::clamp<int64_t>(std::llround(v), 0, top);
  }
  shots_ += shots;
  cycleReadyMs_ = start + static_cast<uint64_t>(std::ceil(CycleMs(shots)));
  cycleRunning_ = true;
  if (!Features().ringWordPoll) {
    Queue({kAck}, cycleReadyMs_);
    ringArmed_ = true;
  } else {
    Queue({0x00, 0x00}, cycleReadyMs_);  // ring position 0, low byte first
  }
}

// Maps a base word to an index into sums_. The segment whose overload code equals overload_ is
// used, or the first when none matches. With segment base 100 and start 500, word 130 becomes 530.
// Without a plan the result is -1, which SumAt reads as 0.
int64_t OtdrDevice::Position(uint16_t base) const
{
  if (!plan_)
    return -1;
  size_t active = 0;
  for (size_t i = 0; i < plan_->segments.size(); ++i) {
    const auto& s = plan_->segments[i];
    if (overload_ >= 0 && ((s.overloadHigh & 0x0F) * 16 + (s.overloadLow & 0x0F)) == overload_) {
      active = i;
      break;
    }
  }
  return static_cast<int64_t>(base) - plan_->segments[active].base + plan_->SegmentStart(active);
}

// Positions outside the sums read as 0, so callers may step past either end.
int64_t OtdrDevice::SumAt(int64_t position) const
{
  if (position < 0 || position >= static_cast<int64_t>(sums_.size()))
    return 0;
  return sums_[static_cast<size_t>(position)];
}

// Sums `count` shifted positions, `points` apart, or, when `second` is set, their squared
// deviations from the host's mean. A continuation reuses the window the first pass stored in
// lastX_, and gets no reply if there is none.
void OtdrDevice::Accumulator(const uint8_t* c, bool second, uint16_t meanWord, bool continuation)
{
  LastAccumulator window = lastX_;
  uint16_t check = 0;
  if (!continuation) {
    window.shift = static_cast<int8_t>(c[1]);
    window.position = Position(Word(c + 4));
    // A spacing of 0 is taken as 1, but the check sum below still uses the word as received.
    window.points = Word(c + 6) ? Word(c + 6) : 1;
    window.count = Word(c + 8);
    check = Sum16({c[1], Word(c + 2), Word(c + 4), Word(c + 6), Word(c + 8)});
    // BlockLoad's overload-coded form adds this shift to its own, so the order of the two commands
    // matters.
    lastSumShift_ = window.shift;
  } else if (!window.valid) {
    return;
  }
  std::vector<int64_t> samples;
  samples.reserve(window.count);
  int64_t sum = 0;
  for (uint32_t j = 0; j < window.count; ++j) {
    int64_t v = Shifted(SumAt(window.position + static_cast<int64_t>(j) * window.points), window.shift);
    samples.push_back(v);
    sum += v;
  }
  double mean = window.count ? static_cast<double>(sum) / window.count : 0.0;
  int64_t reply = sum;
  if (second) {
    // The host sends its mean in 16 bits: take the value with those low bits
    // that lies nearest the mean this window has.
    double own = continuation ? window.mean : mean;
    // With an own mean of 65530 and a mean word of 4, the candidates are 4, -65532 and 65540;
    // 65540 is nearest and is used.
    int64_t base = static_cast<int64_t>(std::llround(own)) & ~int64_t{0xFFFF};
    int64_t best = base + meanWord;
    for (int64_t cand : {base - 65536 + meanWord, base + 65536 + meanWord})
      if (std::fabs(static_cast<double>(cand) - own) < std::fabs(static_cast<double>(best) - own))
        best = cand;
    double squares = 0.0;
    for (int64_t v : samples) {
      double d = static_cast<double>(v - best);
      squares += d * d;
    }
    reply = static_cast<int64_t>(std::llround(std::min(squares, 1.1e12)));
    check = continuation ? meanWord : 0;
  } else {
    window.valid = true;
    window.mean = mean;
    window.checkBase = check;
    lastX_ = window;
  }
  std::vector<uint8_t> out = Counter40(reply);
  if (Features().checkedForms) {
    uint16_t k = Sum16({out[4], out[0] + 256u * out[1], out[2] + 256u * out[3], check});
    PutLow16(out, CorruptCheck() ? k ^ 0x5A5A : k);
  }
  Queue(std::move(out));
}

// The top two bits of the count word choose the form and the low 14 bits are the count: 0xC00A is
// form 3 with 10 values. Form 0 loads single positions, form 1 is overload-coded, and forms 3 and
// 2 add up `step` positions per value in 3 and 4 bytes.
void OtdrDevice::BlockLoad(const uint8_t* c, size_t n)
{
  int8_t shift = static_cast<int8_t>(c[1]);
  uint16_t ring = Word(c + 2), base = Word(c + 4), step = Word(c + 6), countWord = Word(c + 8);
  unsigned form = countWord >> 14;
  uint16_t count = countWord & 0x3FFF;
  // Taken before a step of 0 becomes 1, so that it matches the words the host sent.
  uint16_t commandSum = Sum16({c[1], ring, base, step, countWord});
  int64_t position = Position(base);
  if (step == 0)
    step = 1;
  std::vector<uint8_t> out;
  uint32_t sum = 0;

  if (form == 1) {
    // Overload-coded words: the level threshold is the host's own arithmetic
    // inverted (see the README).
    uint16_t t = n >= 12 ? Word(c + 10) : 0;
    commandSum = Sum16({commandSum, t});
    int total = std::max(0, -static_cast<int>(shift)) + std::max(0, -static_cast<int>(lastSumShift_));
    int64_t fs = personality_.fullScale;
    int64_t rPrime = ((fs + 1) * shots_) >> total;
    int64_t mPrime = (fs * shots_) >> total;
    // The host's word is its level less r', modulo 65536. With full scale 4095, 16 shots and a
    // total shift of 4, r' is 4096, so a word of 61540 gives a threshold of 100.
    int64_t threshold = (t + rPrime) & 0xFFFF;
    // 0xFFFF marks a run in the reply, so a sum with that value is sent as 0xFFFE.
    auto word = [&](int64_t pos) {
      int64_t u = (SumAt(pos) >> total) & 0xFFFF;
      return u == 0xFFFF ? int64_t{0xFFFE} : u;
    };
    // Light lowers the sums, so the distance below m' is the signal level. With m' = 4095 and
    // threshold 100, a word of 3900 has level 195 and is needed.
    auto needed = [&](int64_t u) { return mPrime - u >= threshold; };
    std::vector<uint16_t> words;
    if (Word(c + 6) == 0xFFFF && count == 3) {
      // The query carries t / 2 at one bit more shift: undo the halving at
      // the host's own shift before the wrap, then halve the level.
      int64_t rHost = ((fs + 1) * shots_) >> std::max(0, total - 1);
      threshold = ((2 * t + rHost) & 0xFFFF) >> 1;
      // Window query over the segment that ends at the addressed position.
      size_t active = 0;
      for (size_t i = 0; plan_ && i < plan_->segments.size(); ++i) {
        const auto& s = plan_->segments[i];
        if (overload_ >= 0 && ((s.overloadHigh & 0x0F) * 16 + (s.overloadLow & 0x0F)) == overload_)
          active = i;
      }
      int64_t segStart = plan_ ? plan_->SegmentStart(active) : 0;
      int64_t segBase = plan_ ? plan_->segments[active].base : 0;
      int64_t last = position - segStart;
      // e2 ends the needed run at the segment's start; b1 and e1 bound the last needed run up to
      // the addressed position. With base 0, needed positions 0-4 and 20-29 and last = 40, the
      // reply is 29, 20, 4, 0. If none is needed, e1 and b1 stay 0 and e2 is base - 1.
      int64_t e2 = segBase - 1, b1 = 0, e1 = 0;
      int64_t i = 0;
      while (i <= last && needed(word(segStart + i)))
        ++i;
      if (i > 0)
        e2 = segBase + i - 1;
      int64_t j = last;
      while (j >= 0 && !needed(word(segStart + j)))
        --j;
      if (j >= 0) {
        e1 = segBase + j;
        while (j >= 0 && needed(word(segStart + j)))
          --j;
        b1 = segBase + j + 1;
      }
      words = {static_cast<uint16_t>(e1), static_cast<uint16_t>(b1), static_cast<uint16_t>(e2), 0};
      for (uint16_t w : words)
        PutLow16(out, w);
      if (Features().checkedForms) {
        uint16_t k = Sum16({commandSum, words[0], words[1], words[2], words[3]});
        PutLow16(out, CorruptCheck() ? k ^ 0x5A5A : k);
      }
      Queue(std::move(out));
      return;
    }
    for (uint16_t i = 0; i < count;) {
      int64_t u = word(position + static_cast<int64_t>(i) * step);
      if (needed(u)) {
        words.push_back(static_cast<uint16_t>(u));
        ++i;
        continue;
      }
      // Positions below the threshold collapse to 0xFFFF and their number: 500, three unneeded,
      // 510 is sent as 500, 0xFFFF, 3, 510.
      uint16_t run = 0;
      while (i < count && !needed(word(position + static_cast<int64_t>(i) * step))) {
        ++run;
        ++i;
      }
      words.push_back(0xFFFF);
      words.push_back(run);
    }
    for (uint16_t w : words) {
      PutLow16(out, w);
      sum += w;
    }
  } else {
    bool summed = form == 3 || form == 2;
    int width = form == 2 ? 4 : 3;
    if (form == 0) {
      // A wide host cannot flag a single-position load: the width follows
      // from the largest sum this acquisition can give.
      int64_t fullScale = Shifted(static_cast<int64_t>(personality_.fullScale) * shots_, shift);
      // At full scale 4095 without shift, 4000 shots reach 16380000 and fit 3 bytes, while 5000
      // reach 20475000 and need 4.
      width = fullScale > 0xFFFFFF ? 4 : 3;
    }
    for (uint16_t i = 0; i < count; ++i) {
      int64_t first = position + static_cast<int64_t>(i) * step;
      int64_t v = 0;
      if (summed)
        for (uint16_t k = 0; k < step; ++k)
          v += SumAt(first + k);
      else
        v = SumAt(first);
      auto x = static_cast<uint32_t>(Saturate(Shifted(v, shift), 8 * width));
      uint32_t b0 = x & 0xFF, b1 = (x >> 8) & 0xFF, b2 = (x >> 16) & 0xFF, b3 = x >> 24;
      out.push_back(static_cast<uint8_t>(b0));
      out.push_back(static_cast<uint8_t>(b1));
      out.push_back(static_cast<uint8_t>(b2));
      // The check sum takes the bytes as little-endian pairs, each value starting a new pair:
      // 0x123456 adds 0x3456 + 0x12.
      sum += b0 + 256 * b1 + b2;
      if (width == 4) {
        out.push_back(static_cast<uint8_t>(b3));
        sum += 256 * b3;
      }
    }
  }
  if (Features().blockSums) {
    // The overload-coded form's check word is the sum of its words alone:
    // the host compares it with that sum at every level.
    uint32_t trailer = sum + (Features().checkedForms && form != 1 ? commandSum : 0);
    if (CorruptCheck())
      trailer ^= 0x5A5A;
    PutLow16(out, trailer & 0xFFFF);
  }
  Queue(std::move(out));
}

// Simulates kNoiseSamples dark readings per entry and sends 16 x mean as one word and 131072 x
// variance as two, low word first. A mean of 3500.25 gives 56004, and a variance of 4 gives the
// words 0 and 8. The check word is the count plus all these words.
void OtdrDevice::NoiseStats(uint8_t count)
{
  std::vector<uint8_t> out = {0, 0};
  uint32_t check = count;
  GaussianNoise noise(personality_.seed * 7919u + ++cycleSerial_);
  double dark = personality_.fullScale * (1.0 - DarkZero());
  double sigma = NoiseSigma();
  for (uint8_t e = 0; e < count; ++e) {
    double s = 0.0, s2 = 0.0;
    for (size_t i = 0; i < kNoiseSamples; ++i) {
      double c = std::clamp(std::round(dark + sigma * noise.Next()), 0.0, static_cast<double>(personality_.fullScale));
      s += c;
      s2 += c * c;
    }
    double mean = s / kNoiseSamples;
    // Rounding can push the difference slightly below zero, hence the floor.
    double variance = std::max(0.0, s2 / kNoiseSamples - mean * mean);
    auto m = static_cast<uint16_t>(std::clamp<long>(std::lround(16.0 * mean), 0, 65535));
    auto q = static_cast<uint32_t>(std::clamp<double>(std::round(131072.0 * variance), 0.0, 4294967295.0));
    PutLow16(out, m);
    PutLow16(out, q & 0xFFFF);
    PutLow16(out, q >> 16);
    check += m + (q & 0xFFFF) + (q >> 16);
  }
  if (CorruptCheck())
    check ^= 0x5A5A;
  PutLow16(out, check & 0xFFFF);
  Queue(std::move(out));
}

// Measures one set of dark readings as NoiseStats does, but replies in a wider format without a
// check word.
void OtdrDevice::NoiseSample()
{
  GaussianNoise noise(personality_.seed * 7919u + ++cycleSerial_);
  double dark = personality_.fullScale * (1.0 - DarkZero());
  double sigma = NoiseSigma();
  double s = 0.0, s2 = 0.0;
  for (size_t i = 0; i < kNoiseSamples; ++i) {
    double c = std::clamp(std::round(dark + sigma * noise.Next()), 0.0, static_cast<double>(personality_.fullScale));
    s += c;
    s2 += c * c;
  }
  double mean = s / kNoiseSamples;
  double variance = std::max(0.0, s2 / kNoiseSamples - mean * mean);
  // A is 16 x mean in 16.16 fixed point plus one half, so its upper word is the rounded value: a
  // mean of 3500.25 gives 56004 there and 0x8000 below.
  auto a = static_cast<uint32_t>(std::clamp((16.0 * mean + 0.5) * 65536.0, 0.0, 4294967295.0));
  auto q = static_cast<uint64_t>(Saturate(std::llround(131072.0 * variance), 40));
  // A (32 bits), Q (40 bits), two unused bytes; all low byte first.
  std::vector<uint8_t> out(11, 0);
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<uint8_t>((a >> (8 * i)) & 0xFF);
  for (int i = 0; i < 5; ++i)
    out[4 + i] = static_cast<uint8_t>((q >> (8 * i)) & 0xFF);
  Queue(std::move(out));
}
