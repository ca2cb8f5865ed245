// The devices btpairing shows: those the stack holds link keys or PINs for
// and those a search found, in list order.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "BluetoothStack.h"

struct PairedDevice {
  CString name;
  uint32_t addressLow = 0;
  uint32_t addressHigh = 0;  // the low 16 bits are used
  bool hasKey = false;
  bool hasPin = false;

  BtAddress Address() const { return static_cast<BtAddress>(addressHigh & 0xffff) << 32 | addressLow; }
  bool Paired() const { return hasKey || hasPin; }
};

// What a value name of the stack's key says: "key" or "pin" (any case),
// 4 and 8 hexadecimal digits; nothing for any other name.
struct StackValueName {
  bool isKey = false;
  BtAddress address = 0;
};
std::optional<StackValueName> ParseStackValueName(LPCTSTR name);

// "(paired)" or "(      )", then the name and the address in brackets, or
// the address alone.
CString FormatDeviceRow(const PairedDevice& device);

class CPairedDeviceList {
public:
  // Marks what the stack holds (HKLM "comm\security\bluetooth"); devices it
  // holds keys for but the list lacks are appended when `addUnknown` is set.
  void MarkPaired(bool addUnknown);
  void Clear() { devices_.clear(); }
  void Add(BtAddress address, const CString& name = CString());
  // Sets the name of the device with the address; false when there is none.
  bool SetName(BtAddress address, const CString& name);

  const std::vector<PairedDevice>& Devices() const { return devices_; }
  std::vector<CString> Rows() const;

private:
  PairedDevice* Find(BtAddress address);
  std::vector<PairedDevice> devices_;
};
