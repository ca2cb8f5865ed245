// The key events of a trace gathered into groups: an event that starts
// within the extent (EPT to ML2) of the event before it shares its group.
#pragma once

#include <cstddef>
#include <vector>

class TSorData;
class TSorBlockKeyEvents1E;

namespace treport {

class EventGroups {
public:
  explicit EventGroups(const TSorData& trace);

  const TSorData& GetSorData() const { return _trace; }
  int GetGroupsCount() const { return static_cast<int>(_groups.size()); }
  int GetGroupSize(int g) const { return static_cast<int>(_groups[static_cast<size_t>(g)].size()); }
  const TSorBlockKeyEvents1E* GetEvent(int g, int i) const
  {
    return _groups[static_cast<size_t>(g)][static_cast<size_t>(i)];
  }
  // First group whose first event lies beyond -0.001 km; -1 when none.
  int FindFirstGroupFromStart() const;
  // From that group on: 0 groups, 1 events, 2 events that share a group.
  int Count(int kind) const;

private:
  const TSorData& _trace;
  std::vector<std::vector<const TSorBlockKeyEvents1E*>> _groups;
};

// Loss of an event, dB.
float GetEventLossDb(const TSorBlockKeyEvents1E& event);

}  // namespace treport
