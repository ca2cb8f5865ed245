/*
 * Formats the cells of the events tables and adds up the loss along the fibre. A group is
 * represented by its first event, whose ACI and loss stand for the whole group. LossStep joins the
 * section loss and the event loss of one group, and AccumulatedLoss sums these steps. An empty
 * optional means there is no value, and TotalLossText turns it into an empty cell. Stored losses
 * and levels are in thousandths.
 */
#include "tracereport/EventsTableUtils.h"

#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "tracereport/AssertionError.h"
#include "tracereport/MeasurementParamsTableUtils.h"

namespace treport {

namespace {

// Index 1 of an empty code would lie beyond the terminator of the C string, so a null character is
// returned without reading it.
char CodeChar(const TSorBlockKeyEvents1E& e, int i)
{
  const char* ec = e.EC.c_str();
  if (i == 1 && ec[0] == '\0') {
    return '\0';
  }
  return ec[i];
}

bool IsEndEvent(const TSorBlockKeyEvents1E& e)
{
  const char c = CodeChar(e, 1);
  return c == 'E' || c == 'D';
}

const TSorBlockKeyEvents1E& Main(const EventGroups& groups, int g) { return *groups.GetEvent(g, 0); }

}  // namespace

double EventPosition(const TSorData& trace, const TSorBlockKeyEvents1E& event)
{
  return trace.TimeToDistance(event.EPT);
}

double EventLoss(const TSorBlockKeyEvents1E& event) { return event.ReadLoss / 1000.0; }

std::string EventNumberText(int group) { return std::to_string(static_cast<unsigned>(group)); }

std::string EventTypeText(const TSorBlockKeyEvents1E& event) { return CodeChar(event, 0) == '0' ? "S" : "R"; }

std::string EventDistanceText(const TSorData& trace, const TSorBlockKeyEvents1E& event, TLenUnit& units)
{
  char buffer[64];
  units.FormatLength(buffer, sizeof buffer, EventPosition(trace, event), false);
  return buffer;
}

std::string EventLossText(const EventGroups& groups, int group, TLenUnit&)
{
  if (group == 0) {
    return "";
  }
  const TSorBlockKeyEvents1E& e = Main(groups, group);
  // At an end event the loss is given as greater than the end threshold: ET 5000 shows as
  // ">5.000".
  if (IsEndEvent(e)) {
    return ">" + LevelText(groups.GetSorData().FixedParameters->ET / 1000.0);
  }
  return LevelText(EventLoss(e));
}

std::string EventReflectanceText(const TSorBlockKeyEvents1E& event, TLenUnit&)
{
  const char kind = CodeChar(event, 0);
  if (kind == '0') {
    return "";
  }
  // A saturated peak's reflectance is a lower bound, as the instrument's
  // and the desktop's event tables show it.
  return (kind == '2' ? ">" : "") + LevelText(event.ER / 1000.0);
}

std::string SectionAttenuationText(const EventGroups& groups, int group, TLenUnit& units)
{
  if (group == 0) {
    return "";
  }
  TREPORT_CHECK(groups.GetSorData().ZRVParameters);
  const double a = Main(groups, group).ACI / 1000.0;
  std::string text = LevelText(units.AttenuationToUnit(a));
  // The star marks an attenuation above the threshold CT. Both sides are compared in dB/km; the
  // unit conversion affects the text alone.
  if (groups.GetSorData().ZRVParameters->CT / 1000.0 < a) {
    text = "*" + text;
  }
  return text;
}

// A section runs from the previous group's first event to this group's. Group 0 has no
// predecessor, so its own ML0 to ML1 span is used; equal markers give exactly 0, which SectionLoss
// and GroupEventLoss test for.
std::optional<double> SectionLength(const EventGroups& groups, int i)
{
  const TSorData& trace = groups.GetSorData();
  if (i > 0) {
    return EventPosition(trace, Main(groups, i)) - EventPosition(trace, Main(groups, i - 1));
  }
  const TSorBlockKeyEvents1E& e = Main(groups, 0);
  if (e.ML1 == e.ML0) {
    return 0.0;
  }
  return trace.TimeToDistance(e.ML1) - trace.TimeToDistance(e.ML0);
}

std::optional<double> SectionLoss(const EventGroups& groups, int i)
{
  const std::optional<double> length = SectionLength(groups, i);
  if (!length || *length == 0.0) {
    return std::nullopt;
  }
  return *length * (Main(groups, i).ACI / 1000.0);
}

std::optional<double> GroupEventLoss(const EventGroups& groups, int i)
{
  if (i == groups.GetGroupsCount() - 1) {
    return std::nullopt;
  }
  const std::optional<double> length = SectionLength(groups, i);
  if (!length || *length == 0.0) {
    return std::nullopt;
  }
  return EventLoss(Main(groups, i));
}

std::optional<double> LossStep(const EventGroups& groups, int i, bool withSection, bool withEvent,
                               bool allowMissingEvent)
{
  // The section must exist even when withSection is false, so a zero-length section yields no step
  // at all.
  const std::optional<double> section = SectionLoss(groups, i);
  if (!section) {
    return std::nullopt;
  }
  double total = withSection ? *section : 0.0;
  if (withEvent) {
    const std::optional<double> event = GroupEventLoss(groups, i);
    if (event) {
      total += *event;
    } else if (!allowMissingEvent) {
      return std::nullopt;
    }
  }
  return total;
}

// Steps without a value are skipped. The closing step tolerates a missing event so that the last
// group still adds its section. Take a zero-length group 0, then 2 km at 0.2 dB/km with an event
// of 0.1 dB, then 3 km at 0.2 dB/km up to the last group: the sum is 0.4 + 0.1 + 0.6 = 1.1 dB.
std::optional<double> AccumulatedLoss(const EventGroups& groups, int firstGroup, int group)
{
  if (group == firstGroup) {
    return GroupEventLoss(groups, firstGroup);
  }
  std::optional<double> sum;
  auto add = [&sum](const std::optional<double>& step) {
    if (step) {
      sum = sum.value_or(0.0) + *step;
    }
  };
  add(LossStep(groups, firstGroup, true, true, false));
  for (int i = firstGroup + 1; i < group; ++i) {
    add(LossStep(groups, i, true, true, false));
  }
  add(LossStep(groups, group, true, true, true));
  return sum;
}

std::string TotalLossText(const EventGroups& groups, int firstGroup, int group, TLenUnit&)
{
  const std::optional<double> loss = AccumulatedLoss(groups, firstGroup, group);
  return loss ? LevelText(*loss) : "";
}

// Here n counts from 0 over all groups, including those before the start; a negative n also gives
// (-1, -1).
std::pair<int, int> FindEventByRow(const EventGroups& groups, int n)
{
  int count = 0;
  for (int g = 0; g < groups.GetGroupsCount(); ++g) {
    for (int i = 0; i < groups.GetGroupSize(g); ++i, ++count) {
      if (count == n) {
        return {g, i};
      }
    }
  }
  return {-1, -1};
}

int CountBeforeStart(const EventGroups& groups, int kind)
{
  const int k = groups.FindFirstGroupFromStart();
  // When no group reaches the start, all groups count as lying before it.
  const int groupsBefore = k == -1 ? groups.GetGroupsCount() : k;
  int eventsBefore = 0;
  if (k == -1) {
    eventsBefore = groups.GetSorData().KeyEvents ? groups.GetSorData().KeyEvents->TNKE : 0;
  } else {
    for (int g = 0; g < k; ++g) {
      eventsBefore += groups.GetGroupSize(g);
    }
  }
  switch (kind) {
  case 0:
    return groupsBefore;
  case 1:
    return eventsBefore;
  case 2:
    return eventsBefore - groupsBefore;
  default:
    return 0;
  }
}

}  // namespace treport
