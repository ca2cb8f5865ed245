/*
 * Holds a normalised smoothing kernel, moves it to and from a trace's parameters, and predicts how
 * it changes an exponential decay. SetSize builds the default weights and LoadKernel then
 * overwrites them with the stored ones, so it relies on SetSize for the count. A count of 0 means
 * that there is no kernel.
 */
#include "analysis/TFilter.h"

#include <algorithm>
#include <cmath>

#include "sor/TSorData.h"

TFilter::TFilter(int32_t n) { SetSize(n); }

TFilter::~TFilter() { SetSize(0); }

void TFilter::SetSize(int32_t n)
{
  // A kernel of one weight (or fewer) is no kernel.
  if (n <= 1) {
    count_ = 0;
    weights_.clear();
    return;
  }
  weights_.assign(static_cast<size_t>(n), 0.0);
  count_ = n;
  // Decaying exponential whose last weight is 0.125 before normalisation.
  const double b = std::log(0.125) / n;
  // For n = 3 the weights are 0.5, 0.25 and 0.125, and 0.571, 0.286 and 0.143 after the division
  // by their sum.
  for (int32_t i = 0; i < n; ++i)
    weights_[static_cast<size_t>(i)] = std::exp((i + 1) * b);
  double sum = 0;
  for (double w : weights_)
    sum += w;
  const double inv = 1 / sum;
  for (double& w : weights_)
    w *= inv;
}

void TFilter::LoadKernel(TSorData* trace)
{
  if (trace == nullptr || !trace->ZRVParameters)
    return;
  const TSorBlockZRVParameters& z = *trace->ZRVParameters;
  SetSize(z.TMC);
  for (int32_t i = 0; i < count_; ++i) {
    // A stored array shorter than its count loads 0 for the missing weights.
    const size_t k = static_cast<size_t>(i);
    weights_[k] = k < z.MC.size() ? z.MC[k] * 0.0001 : 0.0;
  }
}

void TFilter::StoreKernel(TSorData* trace) const
{
  if (trace == nullptr || !trace->ZRVParameters)
    return;
  TSorBlockZRVParameters& z = *trace->ZRVParameters;
  z.TMC = static_cast<int16_t>(std::min(count_, 32767));
  z.MC.assign(static_cast<size_t>(std::max<int16_t>(z.TMC, 0)), 0);
  // The conversion truncates, so a stored and reloaded weight can lose up to 0.0001.
  for (int32_t i = 0; i < count_ && i < z.TMC; ++i)
    z.MC[static_cast<size_t>(i)] = static_cast<int16_t>(weights_[static_cast<size_t>(i)] * 10000);
}

// Runs a decay with the factor q per point through the kernel and returns the ratio of the last
// two outputs, taken after 5n points so that the start has died away. The work is done in place:
// y[k - j] with j above 0 is already an output. Without a kernel the result is 0.
double TFilter::SlopeRatio(double q) const
{
  const int32_t n = count_;
  if (n == 0)
    return 0;
  const std::vector<double>& w = weights_;
  std::vector<double> y(static_cast<size_t>(5 * n));
  y[0] = 1;
  for (size_t i = 1; i < y.size(); ++i)
    y[i] = y[i - 1] * q;
  const auto u = [](int32_t i) { return static_cast<size_t>(i); };
  // The first n outputs: weights reaching before point 0 see the signal 1.
  for (int32_t k = 0; k < n; ++k) {
    double t = 0;
    for (int32_t j = k + 1; j < n; ++j)
      t += w[u(j)];
    double r = 0;
    for (int32_t j = 0; j < k; ++j)
      r += w[u(j)] * y[u(k - j)];
    y[u(k)] = t + r;
  }
  for (int32_t k = n; k < 5 * n; ++k) {
    double r = 0;
    for (int32_t j = 0; j < n; ++j)
      r += w[u(j)] * y[u(k - j)];
    y[u(k)] = r;
  }
  return y[u(5 * n - 1)] / y[u(5 * n - 2)];
}
