// Cell texts and loss arithmetic of the events tables, over the event
// groups of a trace.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "tracereport/EventGroups.h"

class TSorData;
class TLenUnit;
class TSorBlockKeyEvents1E;

namespace treport {

std::string EventNumberText(int group);
std::string EventTypeText(const TSorBlockKeyEvents1E& event);
std::string EventDistanceText(const TSorData& trace, const TSorBlockKeyEvents1E& event, TLenUnit& units);
std::string EventLossText(const EventGroups& groups, int group, TLenUnit& units);
std::string EventReflectanceText(const TSorBlockKeyEvents1E& event, TLenUnit& units);
std::string SectionAttenuationText(const EventGroups& groups, int group, TLenUnit& units);
std::string TotalLossText(const EventGroups& groups, int firstGroup, int group, TLenUnit& units);

// Position (km), loss (dB) and lead-in attenuation (dB/km) of an event.
double EventPosition(const TSorData& trace, const TSorBlockKeyEvents1E& event);
double EventLoss(const TSorBlockKeyEvents1E& event);

std::optional<double> SectionLength(const EventGroups& groups, int i);
std::optional<double> SectionLoss(const EventGroups& groups, int i);
std::optional<double> GroupEventLoss(const EventGroups& groups, int i);
std::optional<double> LossStep(const EventGroups& groups, int i, bool withSection, bool withEvent,
                               bool allowMissingEvent);
std::optional<double> AccumulatedLoss(const EventGroups& groups, int firstGroup, int group);

// (group, index in group) of the n-th event of the file; (-1, -1) past the end.
std::pair<int, int> FindEventByRow(const EventGroups& groups, int n);
// Groups (0), events (1) or shared-group events (2) before the start.
int CountBeforeStart(const EventGroups& groups, int kind);

}  // namespace treport
