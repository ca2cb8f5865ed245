// What the application core's tests share: a temporary instrument machine
// with its own hive holding the keys the program expects, the application's
// members behind their accessors, and another process that keeps writing
// into that hive.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "devui/AppConfig.h"
#include "win/TempMachine.h"

class CoreMachineTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Raw REG_SZ bytes as given (no terminating zero added).
  void WriteRaw(const char16_t* key, const char16_t* name, const std::u16string& bytes);
  std::optional<std::u16string> ReadRaw(const char16_t* key, const char16_t* name, DWORD* size = nullptr);
  const std::filesystem::path& Hive() const { return hive_; }

  std::optional<win::testing::TempMachine> machine_;
  std::filesystem::path hive_;
  // The application's members, reached through their accessors.
  std::optional<CAppConfig> appStore_;
  std::optional<CCEMorvikReflectConfig> appConfig_;
  PassFailThresholdsContainer appPassFail_;
};

// The writer program on a hive, rewriting one value until destroyed.
class OtherWriterProcess {
public:
  OtherWriterProcess(const std::filesystem::path& hive, const std::string& valueName);
  ~OtherWriterProcess();
  OtherWriterProcess(const OtherWriterProcess&) = delete;
  OtherWriterProcess& operator=(const OtherWriterProcess&) = delete;
  bool Running() const { return pid_ > 0; }

private:
  pid_t pid_ = -1;
};
