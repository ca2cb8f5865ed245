// Least-squares lines of stretches of a trace's levels from running sums,
// in time independent of the stretch's length. The sums are exact: each
// level is a whole number of 2^-40 dB, summed in 128-bit integers, so the
// sums of a stretch are the difference of two running sums with nothing
// lost, wherever the stretch lies and however long it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TSorData;

class LevelSums {
public:
  struct Line {
    double c = 0, s = 0, rms = 0;  // level = c + s (i - a); the scatter about it
  };

  explicit LevelSums(const TSorData& d);

  // The line of the levels of points [a, b), b - a >= 3. False where the
  // sums do not hold those points exactly (a level not a whole number of
  // steps, or too large, points not held): the caller fits them point by
  // point.
  bool Fit(int32_t a, int32_t b, Line& line);

  // The steps between the lines of two w-point windows, the one before a
  // point carried to it and the one a pulse after it carried back, at
  // the count points first, first + stride, ...: the line before minus the
  // line after at the point and a pulse on, plus the mean of their slopes
  // over the pulse, into out. Each is worked out from the windows' exact
  // sums and rounded once, so a point's step is the same whichever search
  // asks for it. False as Fit is, or for windows of 2^16 points and more.
  bool WindowSteps(int32_t first, int32_t stride, int32_t w, int32_t pulse, size_t count, double* out);

private:
  struct Sums {
    __int128 y = 0, iy = 0, yy = 0;  // of the steps q, i q and q^2 of the points so far
  };
  // The sums of points [base_, i), i in [base_, held_].
  Sums Upto(int32_t i) const;
  // Adds points [from, to) to s (sign 1) or takes them from it (-1).
  void Add(Sums& s, int32_t from, int32_t to, int sign) const;
  // s with points [from, to) added to its sums of q and i q, into out.
  void AddLinear(const Sums& s, int32_t from, int32_t to, Sums& out) const;
  // Whether points [a, b) can be summed, taking them in.
  bool Holds(int32_t a, int32_t b);
  // Takes the points up to end into the sums; false where one of them is
  // not exact.
  bool Take(int32_t end);

  const float* levels_ = nullptr;
  int32_t count_ = 0;
  int32_t base_ = -1;
  // Points [base_, held_) are in the sums, the running sums of every Stride
  // points of them kept.
  int32_t held_ = 0;
  Sums last_;
  std::vector<Sums> marks_;
  // The largest number of steps of a point held, either sign.
  int64_t largest_ = 0;
  // The first point that is not exact; count_ while there is none.
  int32_t inexact_ = 0;
};
