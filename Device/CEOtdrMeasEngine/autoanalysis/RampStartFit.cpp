// Lines fitted apart, away from a step, and carried over to it tilt with
// their own noise and pull a small step along; the step's ramp is fitted
// together with the lines either side. The pulse carries the step over the
// ramp in linear power, which in dB bows off the straight ramp by what the
// step's size gives. The sums over the points before and after the ramp are
// running sums, so that a start costs the ramp's points; the starts are
// tried a sixteenth of the ramp apart, then point by point around the best.
#include "analysis/RampStartFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// Two starts' sums run side by side, one in each lane: a lane makes the
// same additions in the same order as its start worked out alone.
using Lanes = double __attribute__((vector_size(2 * sizeof(double))));
constexpr size_t LaneCount = 2;

// Solves the 4 x 4 system held with its right side as a fifth column;
// false when it is singular.
bool SolveFour(double m[4][5], double theta[4])
{
  for (int c = 0; c < 4; ++c) {
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[p][c]))
        p = r;
    if (m[p][c] == 0)
      return false;
    for (int k = 0; k < 5; ++k)
      std::swap(m[c][k], m[p][k]);
    for (int r = c + 1; r < 4; ++r) {
      const double g = m[r][c] / m[c][c];
      for (int k = c; k < 5; ++k)
        m[r][k] -= g * m[c][k];
    }
  }
  for (int r = 3; r >= 0; --r) {
    double t = m[r][4];
    for (int k = r + 1; k < 4; ++k)
      t -= m[r][k] * theta[k];
    theta[r] = t / m[r][r];
  }
  return true;
}

// Adds a point (or a run of n points) with the weights wb of the line
// before and wa of the line after to the normal equations m.
void Put(double m[4][5], double wb, double wa, double xs, double xx, double vs, double xv, double n)
{
  m[0][0] += wb * wb * n, m[0][1] += wb * wb * xs, m[1][1] += wb * wb * xx;
  m[0][2] += wb * wa * n, m[0][3] += wb * wa * xs, m[1][2] += wb * wa * xs, m[1][3] += wb * wa * xx;
  m[2][2] += wa * wa * n, m[2][3] += wa * wa * xs, m[3][3] += wa * wa * xx;
  m[0][4] += wb * vs, m[1][4] += wb * xv, m[2][4] += wa * vs, m[3][4] += wa * xv;
}

class RampFit {
public:
  RampFit(int32_t lo, int32_t hi, int32_t ramp, int32_t first, const std::vector<float>& levels, double step)
      : lo_(lo),
        ramp_(ramp),
        first_(first),
        count_(levels.size()),
        scale_(1.0 / static_cast<double>(count_)),
        w0_(static_cast<size_t>(lo - first) + 1),
        w1_(static_cast<size_t>(hi - first + ramp))
  {
    RunningSums(levels);
    RampWeights(step);
  }

  // What the best two lines leave with the ramp starting at each of the
  // starts.
  void Deviations(const std::vector<int32_t>& starts, std::vector<double>& out) const;

private:
  // Running sums of v, x v and v^2, held only where a ramp can start or
  // end, with the points there and their x and x^2.
  void RunningSums(const std::vector<float>& levels);
  // The ramp's weights of the two lines and its bow at each of its points.
  void RampWeights(double step);
  // Sums of 1, x, x^2, v, x v and v^2 over the first k points.
  std::array<double, 6> Head(size_t k) const;
  // The normal equations of the lines' own points for the start j, and
  // their sum of squares.
  void PutLines(int32_t j, double m[4][5], double& squares) const;
  // What the lines leave once the equations hold the ramp's points.
  static double Left(double m[4][5], double squares);

  int32_t lo_, ramp_, first_;
  size_t count_;
  // Positions scaled to the stretch keep the sums of squares in range.
  double scale_;
  size_t w0_, w1_;
  std::vector<std::array<double, 3>> sums_;
  std::array<double, 3> total_{};
  std::vector<double> v_, x_, xx_;
  std::vector<double> wb_, wa_, bb_, ab_, aa_, bow_;
};

void RampFit::RunningSums(const std::vector<float>& levels)
{
  sums_.resize(w1_ - w0_ + 1);
  v_.resize(w1_ - w0_);
  x_.resize(w1_ - w0_);
  xx_.resize(w1_ - w0_);
  std::array<double, 3> running{};
  for (size_t k = 0; k < count_; ++k) {
    if (k >= w0_ && k <= w1_)
      sums_[k - w0_] = running;
    const double y = levels[k];
    const double xk = static_cast<double>(k) * scale_;
    if (k >= w0_ && k < w1_) {
      v_[k - w0_] = y;
      x_[k - w0_] = xk;
      xx_[k - w0_] = xk * xk;
    }
    running[0] += y;
    running[1] += xk * y;
    running[2] += y * y;
  }
  if (count_ <= w1_)
    sums_[w1_ - w0_] = running;
  total_ = running;
}

void RampFit::RampWeights(double step)
{
  const size_t n = static_cast<size_t>(ramp_);
  bow_.assign(n, 0.0);
  wb_.assign(n, 0.0);
  wa_.assign(n, 0.0);
  bb_.assign(n, 0.0);
  ab_.assign(n, 0.0);
  aa_.assign(n, 0.0);
  const double g = std::pow(10.0, -step / 5);
  for (int32_t r = 1; r < ramp_; ++r) {
    const double f = static_cast<double>(r) / ramp_;
    bow_[static_cast<size_t>(r)] = 5 * std::log10(1 - f + f * g) + f * step;
  }
  for (size_t r = 1; r < n; ++r) {
    const double f = static_cast<double>(r) / ramp_;
    wb_[r] = 1 - f;
    wa_[r] = f;
    bb_[r] = wb_[r] * wb_[r];
    ab_[r] = wb_[r] * wa_[r];
    aa_[r] = wa_[r] * wa_[r];
  }
}

std::array<double, 6> RampFit::Head(size_t k) const
{
  const double n = static_cast<double>(k);
  const std::array<double, 3>& r = sums_[k - w0_];
  return {n, scale_ * n * (n - 1) / 2, scale_ * scale_ * (n - 1) * n * (2 * n - 1) / 6, r[0], r[1], r[2]};
}

void RampFit::PutLines(int32_t j, double m[4][5], double& squares) const
{
  const size_t k0 = static_cast<size_t>(j - first_) + 1;
  const size_t k1 = static_cast<size_t>(j - first_ + ramp_);
  const std::array<double, 6> b = Head(k0);
  std::array<double, 6> a = Head(k1);
  const double n = static_cast<double>(count_);
  const std::array<double, 6> total{
      n, scale_ * n * (n - 1) / 2, scale_ * scale_ * (n - 1) * n * (2 * n - 1) / 6, total_[0], total_[1], total_[2]};
  for (size_t i = 0; i < 6; ++i)
    a[i] = total[i] - a[i];
  Put(m, 1, 0, b[1], b[2], b[3], b[4], b[0]);
  Put(m, 0, 1, a[1], a[2], a[3], a[4], a[0]);
  squares = b[5] + a[5];
}

double RampFit::Left(double m[4][5], double squares)
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < r; ++c)
      m[r][c] = m[c][r];
  const double rhs[4] = {m[0][4], m[1][4], m[2][4], m[3][4]};
  double theta[4] = {};
  if (!SolveFour(m, theta))
    return std::numeric_limits<double>::infinity();
  return squares - (theta[0] * rhs[0] + theta[1] * rhs[1] + theta[2] * rhs[2] + theta[3] * rhs[3]);
}

void RampFit::Deviations(const std::vector<int32_t>& starts, std::vector<double>& out) const
{
  out.resize(starts.size());
  for (size_t s = 0; s < starts.size(); s += LaneCount) {
    // A last start on its own fills both lanes.
    const int32_t j[LaneCount] = {starts[s], starts[std::min(s + 1, starts.size() - 1)]};
    double m[LaneCount][4][5] = {};
    double squares[LaneCount] = {};
    for (size_t l = 0; l < LaneCount; ++l)
      PutLines(j[l], m[l], squares[l]);
    const auto lanes = [&](int r, int c) { return Lanes{m[0][r][c], m[1][r][c]}; };
    // m[1][2] takes the same additions as m[0][3].
    Lanes m00 = lanes(0, 0), m01 = lanes(0, 1), m11 = lanes(1, 1), m02 = lanes(0, 2), m03 = lanes(0, 3),
          m13 = lanes(1, 3), m22 = lanes(2, 2), m23 = lanes(2, 3), m33 = lanes(3, 3);
    Lanes m04 = lanes(0, 4), m14 = lanes(1, 4), m24 = lanes(2, 4), m34 = lanes(3, 4);
    Lanes sq = {squares[0], squares[1]};
    // The ramp's points: r = 1 .. ramp - 1 at v_[j - lo + r - 1].
    const double* x0 = x_.data() + (j[0] - lo_) - 1;
    const double* x1 = x_.data() + (j[1] - lo_) - 1;
    const double* xx0 = xx_.data() + (j[0] - lo_) - 1;
    const double* xx1 = xx_.data() + (j[1] - lo_) - 1;
    for (int32_t r = 1; r < ramp_; ++r) {
      const Lanes xs = {x0[r], x1[r]};
      const Lanes xx = {xx0[r], xx1[r]};
      const double bb = bb_[static_cast<size_t>(r)], ab = ab_[static_cast<size_t>(r)], aa = aa_[static_cast<size_t>(r)];
      m00 += bb, m01 += bb * xs, m11 += bb * xx;
      m02 += ab, m03 += ab * xs, m13 += ab * xx;
      m22 += aa, m23 += aa * xs, m33 += aa * xx;
    }
    const double* v0 = v_.data() + (j[0] - lo_) - 1;
    const double* v1 = v_.data() + (j[1] - lo_) - 1;
    for (int32_t r = 1; r < ramp_; ++r) {
      const double wb = wb_[static_cast<size_t>(r)], wa = wa_[static_cast<size_t>(r)];
      const Lanes xs = {x0[r], x1[r]};
      const Lanes y = Lanes{v0[r], v1[r]} - bow_[static_cast<size_t>(r)];
      const Lanes xv = xs * y;
      m04 += wb * y, m14 += wb * xv, m24 += wa * y, m34 += wa * xv;
      sq += y * y;
    }
    for (size_t l = 0; l < LaneCount && s + l < starts.size(); ++l) {
      double(&e)[4][5] = m[l];
      e[0][0] = m00[l], e[0][1] = m01[l], e[1][1] = m11[l];
      e[0][2] = m02[l], e[0][3] = m03[l], e[1][2] = m03[l], e[1][3] = m13[l];
      e[2][2] = m22[l], e[2][3] = m23[l], e[3][3] = m33[l];
      e[0][4] = m04[l], e[1][4] = m14[l], e[2][4] = m24[l], e[3][4] = m34[l];
      out[s + l] = Left(e, sq[l]);
    }
  }
}

}  // namespace

int32_t BestRampStart(int32_t lo, int32_t hi, int32_t ramp, int32_t first, const std::vector<float>& levels,
                      double step, double& left)
{
  left = std::numeric_limits<double>::infinity();
  const RampFit fit(lo, hi, ramp, first, levels, step);
  std::vector<int32_t> starts;
  std::vector<double> sums;
  const auto search = [&](int32_t from, int32_t to, int32_t stride, int32_t& best) {
    starts.clear();
    for (int32_t j = from; j < to; j += stride)
      starts.push_back(j);
    fit.Deviations(starts, sums);
    for (size_t s = 0; s < starts.size(); ++s)
      if (sums[s] < left) {
        left = sums[s];
        best = starts[s];
      }
  };
  // No start whose lines can be fitted: -1.
  const int32_t stride = std::max(ramp / 16, 1);
  int32_t best = -1;
  search(lo, hi, stride, best);
  if (stride > 1 && best >= 0)
    search(std::max(best - stride, lo), std::min(best + stride + 1, hi), 1, best);
  return best;
}
