// The registry entries that switch the shell extension's features on and
// off for trace files (.sor), their states read back, the reset of the
// user's own default program, the shown columns (Windows XP family) and the
// property schema's registration (Windows Vista and later).
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/win/PropSysLibrary.h"

class CWinApp;

namespace KivraConfig {

// The extension's class identifier in registry form, formatted once.
const std::u16string& classIdString();
// The system's major version, read once per process.
uint32_t systemMajorVersion();
// "sor.propdesc" beside the program, computed once per process. Throws
// std::runtime_error "Could not get module path" or "Wrong module path".
const std::u16string& schemaPath();

class ShellExtRegistrar {
public:
  explicit ShellExtRegistrar(uint32_t majorVersion = systemMajorVersion());

  // Names the application's profile key (HKCU\Software\<word>\<app>) and
  // reads the ProgID and the user's choice of .sor.
  void initialize(CWinApp* app, const std::u16string& companyKeyWord);
  void readProgId();
  void readUserChoice();

  bool hasProgId() const { return m_HasProgId; }
  const std::u16string& progId() const { return m_ProgId; }
  bool hasUserChoice() const { return m_HasUserChoice; }
  const std::u16string& userChoiceProgId() const { return m_UserChoiceProgId; }
  uint32_t majorVersion() const { return m_Major; }

  void switchInfotips(bool enable);
  void switchIcons(bool enable);
  void switchThumbnails(bool enable);
  void switchPreview(bool enable);
  void switchPropertySheets(bool enable);
  void switchColumns(bool enable);
  void switchProperties(bool enable);

  bool infotipsState() const;
  bool iconsState() const;
  bool thumbnailsState() const;
  bool previewState() const;
  bool propertySheetsState() const;
  bool columnsState() const;
  bool propertiesState() const;

  // Deletes the user's FileExts\.sor branch after taking it over; then
  // there is no user's choice any more.
  void resetDefaultApplication();

  std::set<int32_t> readShownColumns() const;
  std::set<int32_t> readHiddenColumns() const;
  void writeShownColumns(const std::set<int32_t>& shown) const;

  // The schema file: "sor.propdesc" beside the program unless set.
  void setSchemaPath(std::u16string path) { m_SchemaPath = std::move(path); }
  const std::u16string& getSchemaPath() const;
  void registerSchema();
  void registerSchema(const std::set<int32_t>& indices, bool viewable);
  void unregisterSchema();
  std::vector<std::u16string> registeredSchemas() const;
  int32_t unregisterAllSchemas();
  void reregisterSchema();

private:
  std::vector<std::u16string> keyList() const;
  // On for .sor, the ProgID and the user's choice alike.
  bool stateForKeys(const std::u16string& subPath) const;
  void switchShellExHandler(const std::u16string& handler, bool enable);
  const std::u16string& thumbnailHandler() const;
  void checkSchemaResult(int32_t result) const;

  uint32_t m_Major;
  bool m_HasProgId = false;
  std::u16string m_ProgId;
  bool m_HasUserChoice = false;
  std::u16string m_UserChoiceProgId;
  std::u16string m_SchemaPath;
  Quendor::Windows::PropSysLibrary m_PropSys;
};

}  // namespace KivraConfig
