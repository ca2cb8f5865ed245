// The smoothing kernel of the analysis: a causal, normalised exponential
// whose first weight applies to the newest sample.
#pragma once

#include <cstdint>
#include <vector>

class TSorData;

class TFilter {
public:
  explicit TFilter(int32_t n = 0);
  ~TFilter();

  // n weights decaying to 0.125 and summing to 1; 0, 1 or a negative n give
  // no kernel.
  void SetSize(int32_t n);
  // The kernel stored in ZRVParams TMC/MC (weights x 10000).
  void LoadKernel(TSorData* trace);
  void StoreKernel(TSorData* trace) const;
  // Decay ratio per point of an exponential of ratio q after the kernel;
  // 0 without a kernel.
  double SlopeRatio(double q) const;

  int32_t GetCount() const { return count_; }
  const std::vector<double>& GetWeights() const { return weights_; }

protected:
  int32_t count_ = 0;
  std::vector<double> weights_;
};
