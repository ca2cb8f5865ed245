// One device a Bluetooth inquiry found.
#pragma once

#include <string>

struct TBtDevice {
  std::string Name;
  std::string ProductName;   // never known
  std::string SerialNumber;  // never known
  // The address as "(XX:XX:XX:XX:XX:XX)", the form _Connect takes back.
  std::string UniqueId;
};
