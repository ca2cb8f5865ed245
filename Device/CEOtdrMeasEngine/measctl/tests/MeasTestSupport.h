// A measurement device bound to "OTD1:" through the instrument's own port,
// on a manual clock; the device behind "OTD1:" is a script or the simulator.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TMeasDevice.h"
#include "link_local/TLocalPort.h"
#include "otdr/device/OtdrDriver.h"
#include "otdr/device/TranscriptDriver.h"
#include "standin/clock.h"
#include "utility/TLogFile.h"
#include "win/TempMachine.h"
#include "win/device.h"

using Bytes = std::vector<uint8_t>;

// Collects the module's log lines.
class RecordingLog : public TLogFile {
public:
  explicit RecordingLog(const std::string& path) : TLogFile(path.c_str(), true, 0) {}
  void Error(char source, const char* text, const char* detail) override
  {
    lines.push_back(std::string(1, source) + "|" + text + "|" + detail);
  }
  void WriteValue(const char* name, int32_t) override { values.push_back(name); }
  std::vector<std::string> lines;
  std::vector<std::string> values;
};

// Files of a test live on a machine of its own; the module opens them by
// their Windows names.
class TempFolder {
public:
  std::string File(const std::string& name) const { return "\\Data\\" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const
  {
    machine_.Write(std::filesystem::path("Data") / name, bytes);
    return File(name);
  }

private:
  win::testing::TempMachine machine_{win::MachineKind::Instrument, "measctl"};
};

class MeasDeviceTest : public ::testing::Test {
protected:
  MeasDeviceTest() { win::SetClock(clock); }
  ~MeasDeviceTest() override
  {
    SetMeasHostLog(nullptr);
    port.reset();
    win::UnregisterStreamDriver(u"OTD1:");
    win::SetClock(nullptr);
  }

  // Opens the port on a script and binds a device whose block has `code`.
  TMeasDevice& OnScript(uint8_t code)
  {
    script = RegisterTranscriptDriver();
    OpenPort();
    return Bind(code);
  }

  // Opens the port on the simulator.
  std::shared_ptr<OtdrDevice> OnSimulator(const OtdrPersonality& p = DefaultOtdrPersonality())
  {
    auto sim = std::make_shared<OtdrDevice>(p);
    RegisterOtdrDevice(sim);
    OpenPort();
    return sim;
  }

  void OpenPort()
  {
    port = std::make_unique<TLocalPort>();
    port->SetParams("OTD1:", 115200, 800);
    port->Open();
    ASSERT_EQ(port->Status, 0);
  }

  TMeasDevice& Bind(uint8_t code)
  {
    Bytes block = Block(code);
    device = std::make_unique<TMeasDevice>();
    device->BindPort(block.data(), port.get());
    return *device;
  }

  static Bytes Block(uint8_t code, uint16_t model = 720)
  {
    Bytes block(devinfo::kSize, 0);
    block[devinfo::kCodeByte] = code;
    block[devinfo::kModelNumber] = static_cast<uint8_t>(model & 0xFF);
    block[devinfo::kModelNumber + 1] = static_cast<uint8_t>(model >> 8);
    block[devinfo::kDspStart + 1] = 0x01;
    block[devinfo::kResetWord + 1] = 0x04;
    return block;
  }

  void Expect(const std::string& lines)
  {
    std::string error;
    ASSERT_TRUE(script->AddScript(lines, error)) << error;
  }

  void UseLog() { SetMeasHostLog(&log); }

  std::shared_ptr<win::ManualClock> clock = std::make_shared<win::ManualClock>();
  TempFolder temp;
  RecordingLog log{temp.File("log.txt")};
  std::shared_ptr<TranscriptDriver> script;
  std::unique_ptr<TLocalPort> port;
  std::unique_ptr<TMeasDevice> device;
};

inline std::string Hex(const Bytes& bytes)
{
  std::string out;
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", v);
    out += b;
  }
  return out;
}
