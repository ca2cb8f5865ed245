// The summary of one inspection: 23 words, also stored as text in every
// saved capture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct InspectionSummary {
  enum Word : size_t {
    Multimode = 0,
    Valid = 1,
    ScopeType = 2,
    OverlayStyle = 3,
    Verdict = 4,
    ZoneAScratches = 5,
    ZoneADefects = 8,
    ZoneBScratches = 11,
    ZoneBDefects = 14,
    ZoneDScratches = 17,
    ZoneDDefects = 20,
  };
  static constexpr size_t kWords = 23;

  std::array<uint32_t, kWords> words{};

  uint32_t& operator[](size_t i) { return words[i]; }
  uint32_t operator[](size_t i) const { return words[i]; }
  bool operator==(const InspectionSummary&) const = default;
};

// Verdicts of word 4.
enum Verdict : uint32_t {
  VerdictPass = 1,
  VerdictFail = 2,
  VerdictNoCenter = 3,
  VerdictNoFocus = 4,
  VerdictNoFiber = 5,
  VerdictShake = 6,
};
