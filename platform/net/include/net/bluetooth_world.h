// What the Bluetooth stand-in keeps in files: the device table of the
// machine, the RFCOMM channels bound on its radio and its service records
// (win/bluetooth.h describes the files).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "win/bluetooth.h"

namespace net::bt {

struct Device {
  uint64_t address = 0;
  std::string name;              // UTF-8
  std::filesystem::path folder;  // its Bluetooth folder, empty when unreachable
};

struct DeviceTable {
  std::optional<Device> local;  // the radio; none: no Bluetooth
  std::vector<Device> devices;  // in range
};

// The Bluetooth folder of this machine.
std::filesystem::path LocalFolder();
DeviceTable ReadDeviceTable();
// The Bluetooth folder of the device with the address (the local radio
// included), empty when it cannot be reached.
std::filesystem::path FolderOf(const DeviceTable& table, uint64_t address);

// "XX:XX:XX:XX:XX:XX" (upper-case hex), and its reverse (with or without
// the parentheses).
std::string FormatAddress(uint64_t address);
bool ParseAddress(std::string_view text, uint64_t& address);

// Takes a channel (1..30; 0: the lowest free) of the folder for a loopback
// port; 0 when none is free or the requested one is taken.
uint32_t TakeChannel(const std::filesystem::path& folder, uint32_t requested, uint16_t port,
                     std::filesystem::path& file);
// The loopback port of a live channel, 0 when none.
uint16_t PortOfChannel(const std::filesystem::path& folder, uint32_t channel);

struct ServiceRecord {
  uint32_t handle = 0;
  GUID serviceClass{};
  std::string name;     // UTF-8
  std::string comment;  // UTF-8
  uint32_t channel = 0;
  std::vector<uint8_t> record;  // the SDP record
};

// Registers a record of this process; its handle.
uint32_t AddService(ServiceRecord record);
// The same in the Bluetooth folder of another machine that this process
// plays (a test peer); RemoveServiceIn takes it away again.
uint32_t AddServiceIn(const std::filesystem::path& folder, ServiceRecord record);
bool RemoveServiceIn(const std::filesystem::path& folder, uint32_t handle);
// Removes this process's records with the handle (when not 0), or else with
// the name and class; false when none was removed.
bool RemoveServices(uint32_t handle, const std::string& name, const GUID* serviceClass);
// The live records of a folder, oldest first.
std::vector<ServiceRecord> ReadServices(const std::filesystem::path& folder);

bool SameGuid(const GUID& a, const GUID& b);

}  // namespace net::bt
