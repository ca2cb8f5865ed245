// The devices of the last inquiry, owned by the list.
#pragma once

#include <memory>
#include <vector>

#include "TBtDevice.h"

class TBtDeviceList {
public:
  // Empties the list and runs a fresh inquiry; a failure ends the run
  // quietly with the devices found so far. The number of devices.
  int Discover();
  void Clear() { devices_.clear(); }
  int Count() const { return static_cast<int>(devices_.size()); }
  // Null for an index outside the list.
  const TBtDevice* At(int index) const;

private:
  std::vector<std::unique_ptr<TBtDevice>> devices_;
};

// The library's one list.
TBtDeviceList& DeviceList();
