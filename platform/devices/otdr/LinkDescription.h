// The text form of a simulated link and its acquisition: one item a line,
// "word key=value key=value ...", "#" to the end of a line is a comment.
// The format is documented in tools/sorgen/README.md.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "otdr/FibreLink.h"
#include "otdr/OtdrAcquisition.h"

// One line split into its word and its key=value pairs.
struct DescriptionLine {
  std::string word;
  std::vector<std::pair<std::string, std::string>> values;

  // The value of key, or nullptr.
  const std::string* Find(const std::string& key) const;
};

// Splits one line; false (with a message) when a pair has no "=" or an empty
// key. A blank or comment line gives an empty word.
bool SplitDescriptionLine(const std::string& line, DescriptionLine& out, std::string& error);

struct LinkDescription {
  FibreLink link;
  OtdrAcquisition acquisition;
  double traceGroupIndex = 0.0;  // group index the trace's distances use
  double spacingM = 0.0;         // point spacing at that index
  double rangeM = 0.0;           // distance covered by the points
  double launchLevelDb = 0.0;    // backscatter level at the start
  // The backscatter's ripple and wander (rms dB) and their correlation
  // lengths in metres, as given; the acquisition holds them in time.
  double rippleDb = 0.0;
  double rippleLengthM = 0.0;
  double wanderDb = 0.0;
  double wanderLengthM = 0.0;
  // How the trace file is stored, not what the fibre does: the user's
  // origin (GenParams UO) at this distance, and the last points held at
  // one converter code, as some instruments store the region after the end.
  double userOffsetM = 0.0;
  int32_t flatFloorPoints = 0;
  int32_t flatFloorCode = 65535;
  // The loss threshold the file stores (FxdParams LT), dB; below 0 the
  // instrument's default.
  double lossThresholdDb = -1.0;
};

// Parses a whole description; false with "line N: ..." on the first fault.
bool ParseLinkDescription(const std::string& text, LinkDescription& out, std::string& error);
// Reads and parses a file.
bool LoadLinkDescription(const std::string& path, LinkDescription& out, std::string& error);
