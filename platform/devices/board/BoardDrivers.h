// The small drivers of the instrument's board: the back-light "PMR1:", the
// beeper "BPR1:", the auxiliary controller "ATM1:" that some instruments
// carry instead of the beeper's key click, and the light source's presence
// "SOT1:" of the instruments that carry a light source.
//
// Their state outlives a program, as the hardware's does: each driver keeps
// it in a text file of the machine's "\Windows\Drivers" folder, one
// "name=value" a line, which tests and scripts read:
//   backlight.txt  level=0..3
//   beeper.txt     keyclick=0|1, tone=<last tone>, beeps=<count>
//   atm.txt        keyclick=0|1; the file's presence is the controller's:
//                  without it "ATM1:" cannot be opened.
//   lightsource.txt  the light source's presence, as atm.txt; "SOT1:" is
//                  exclusive (one open at a time on the machine) and
//                  answers no control code.
//
// Control codes:
//   PMR1:  0x8007201F  out 4 bytes: the level;  0x80072013  in 4 bytes: the
//          level (values above 3 are refused with ERROR_INVALID_PARAMETER)
//   BPR1:  0x80052003 sound on, 0x80052007 sound off, 0x8005200F out 4 bytes:
//          the tone value, 0x80052013 key click on, 0x80052017 key click off
//   ATM1:  0x80130012  in 3 bytes, out 3 bytes: a command exchange; the first
//          input byte 0xF1 switches the key click on, 0xF2 off, anything else
//          asks for the state (answer: out[0] = 0xA5, out[1] = key click)
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "win/device.h"

// A driver's state file: read on every call, written whole.
class DriverStateFile {
public:
  explicit DriverStateFile(std::u16string fileName) : fileName_(std::move(fileName)) {}

  std::filesystem::path Path() const;
  bool Exists() const;
  int Get(const std::string& name, int fallback) const;
  void Set(const std::string& name, int value);

private:
  std::map<std::string, int> Read() const;
  std::u16string fileName_;
  mutable std::mutex lock_;
};

class BacklightDriver : public win::StreamDriver, public std::enable_shared_from_this<BacklightDriver> {
public:
  static constexpr DWORD kGetLevel = 0x8007201F;
  static constexpr DWORD kSetLevel = 0x80072013;

  std::unique_ptr<win::DeviceOpen> Open(DWORD desiredAccess, DWORD shareMode, DWORD& error) override;
  DriverStateFile& State() { return state_; }

private:
  DriverStateFile state_{u"backlight.txt"};
};

class BeeperDriver : public win::StreamDriver, public std::enable_shared_from_this<BeeperDriver> {
public:
  static constexpr DWORD kSoundOn = 0x80052003;
  static constexpr DWORD kSoundOff = 0x80052007;
  static constexpr DWORD kTone = 0x8005200F;
  static constexpr DWORD kKeyClickOn = 0x80052013;
  static constexpr DWORD kKeyClickOff = 0x80052017;

  std::unique_ptr<win::DeviceOpen> Open(DWORD desiredAccess, DWORD shareMode, DWORD& error) override;
  DriverStateFile& State() { return state_; }

private:
  DriverStateFile state_{u"beeper.txt"};
};

class AtmDriver : public win::StreamDriver, public std::enable_shared_from_this<AtmDriver> {
public:
  static constexpr DWORD kExchange = 0x80130012;
  static constexpr uint8_t kKeyClickOn = 0xF1;
  static constexpr uint8_t kKeyClickOff = 0xF2;

  std::unique_ptr<win::DeviceOpen> Open(DWORD desiredAccess, DWORD shareMode, DWORD& error) override;
  DriverStateFile& State() { return state_; }

private:
  DriverStateFile state_{u"atm.txt"};
};

class LightSourceDriver : public win::StreamDriver, public std::enable_shared_from_this<LightSourceDriver> {
public:
  std::unique_ptr<win::DeviceOpen> Open(DWORD desiredAccess, DWORD shareMode, DWORD& error) override;
  bool Exclusive() const override { return true; }
  DriverStateFile& State() { return state_; }

private:
  DriverStateFile state_{u"lightsource.txt"};
};

// Registers the four under their names; false when one is taken.
bool RegisterBoardDrivers();
