// A fibre link as the simulated OTDR sees it: the instrument's front
// connector, then fibre sections, each closed by the event that follows it.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

enum class LinkEventKind : int32_t {
  Splice = 0,            // loss only; a negative loss is an apparent gain
  Connector = 1,         // loss and reflectance
  MechanicalSplice = 2,  // loss and (weak) reflectance
  Bend = 3,              // loss only
  End = 4,               // fibre end, reflective or not; nothing follows
  Break = 5,             // a break: the link is dark beyond it
};

// Names used in link descriptions and truth files, indexed by the kind.
inline constexpr const char* LinkEventKindNames[] = {
    "splice", "connector", "mechanical", "bend", "end", "break",
};

// A reflectance that means "no reflection".
inline constexpr double NoReflection = -std::numeric_limits<double>::infinity();

struct LinkEvent {
  LinkEventKind kind = LinkEventKind::Splice;
  double lossDb = 0.0;                  // one-way insertion loss
  double reflectanceDb = NoReflection;  // NoReflection for none

  bool IsReflective() const { return reflectanceDb > NoReflection; }
  bool IsTerminal() const { return kind == LinkEventKind::End || kind == LinkEventKind::Break; }
};

struct FibreSection {
  double lengthM = 0.0;
  double attenuationDbPerKm = 0.0;  // one-way
  double backscatterDb = -80.0;     // backscatter coefficient for a 1 ns pulse
  double groupIndex = 1.4682;
  LinkEvent end;  // the event at the far end of the section
};

struct FibreLink {
  std::string name;
  // Reflectance of the instrument's own front connector (at distance 0).
  double frontReflectanceDb = NoReflection;
  // Echo of the strongest reflection bounced off the front connector.
  bool ghosts = false;
  // Echoes between every pair of reflectors instead (the front among them).
  bool allGhosts = false;
  // Sections in order; the model stops at the first End or Break event.
  std::vector<FibreSection> sections;
};
