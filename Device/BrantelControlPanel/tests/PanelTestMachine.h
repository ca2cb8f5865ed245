// A machine of the instrument for one test: its own root and hive, and the
// Bluetooth world of the instrument with peers that take PINs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "win/TempMachine.h"

struct TestPeer {
  uint64_t address;
  std::string name;
  std::string pin;        // empty: no PIN file
  bool reachable = true;  // false: seen by an inquiry only
};

class PanelTestMachine {
public:
  explicit PanelTestMachine(const char* tag = "panel");
  ~PanelTestMachine();

  const std::filesystem::path& Root() const { return machine_.Root(); }
  std::filesystem::path Hive() const;
  // The device table of the instrument's radio.
  void SetPeers(const std::vector<TestPeer>& peers);
  void WriteFile(const std::filesystem::path& relative, const std::string& text) const
  {
    machine_.Write(relative, text);
  }

private:
  win::testing::TempMachine machine_;
};

// Registry helpers of the tests.
void SetBinaryValue(const char16_t* key, const char16_t* name, const std::vector<uint8_t>& bytes, uint32_t type = 3);
bool HasValue(const char16_t* key, const char16_t* name);
std::vector<uint8_t> ReadValue(const char16_t* key, const char16_t* name, uint32_t* type = nullptr);
uint32_t ReadDwordValue(const char16_t* key, const char16_t* name, bool* found = nullptr, bool currentUser = false);
void SetDwordValue(const char16_t* key, const char16_t* name, uint32_t value, bool currentUser = false);
void SetStringValue(const char16_t* key, const char16_t* name, const std::u16string& text, bool currentUser = false);
