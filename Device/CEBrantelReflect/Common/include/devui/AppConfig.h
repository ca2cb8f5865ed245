// The settings store: text values under one key of HKEY_LOCAL_MACHINE. A
// value is written only when it changed; every write is flushed and told to
// the observers. Nothing is cached: every read goes to the registry.
#pragma once

#include <win/oleauto.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "mfc/CString.h"

class CAppConfig;

class CAppConfigObserver {
public:
  CAppConfigObserver() = default;
  CAppConfigObserver(const CAppConfigObserver&) = delete;
  CAppConfigObserver& operator=(const CAppConfigObserver&) = delete;
  virtual ~CAppConfigObserver() = default;
  virtual void OnAppConfigChanged(CAppConfig& config, const CString& valueName) = 0;
};

class CAppConfig {
public:
  // flushMode 1: RegFlushKey after every write.
  explicit CAppConfig(const CString& applicationSpecicKey, int flushMode = 1);
  CAppConfig(const CAppConfig&) = delete;
  CAppConfig& operator=(const CAppConfig&) = delete;

  const CString& GetApplicationKey() const { return applicationSpecicKey_; }

  // Writes REG_SZ into an existing key below HKEY_LOCAL_MACHINE.
  static bool SetRegKeyValue(const CString& key, const CString& valueName, const CString& text);
  static std::optional<CString> ReadRegistryValue(const CString& key, const CString& valueName);

  std::optional<bool> QueryBool(const CString& name) const;
  std::optional<uint32_t> QueryUInt(const CString& name) const;
  std::optional<int32_t> QueryInt(const CString& name) const;
  std::optional<int32_t> QueryDword(const CString& name) const;
  std::optional<CString> QueryString(const CString& name) const;
  CString GetString(const CString& name, const CString& defaultValue) const;
  // Throws ConfigError "Can't retrieve property" when absent.
  CString GetRequiredString(const CString& name) const;

  void SetBool(const CString& name, bool value);
  void SetInt(const CString& name, uint32_t value);
  void SetSignedInt(const CString& name, int32_t value);
  void SetDword(const CString& name, int32_t value);
  void SetString(const CString& name, const CString& value);

  // Stored as name+"T" (the VARTYPE) and name+"V" (VT_I4 or VT_BSTR only).
  // The caller clears the returned variant.
  std::optional<VARIANT> QueryVariant(const CString& name) const;
  void SetVariant(const CString& name, const VARIANT& value);

  // HKEY_LOCAL_MACHINE\Ident; no observer is told.
  void SetIdentValue(const CString& name, const CString& text);
  void SetIdentName(const CString& text) { SetIdentValue(u"Name", text); }

  void AddObserver(CAppConfigObserver* observer);
  void RemoveObserver(CAppConfigObserver* observer);

private:
  void WriteChanged(const CString& name, const CString& text);
  void Flush() const;
  void NotifyObservers(const CString& name);

  CString applicationSpecicKey_;
  int flushMode_;
  std::vector<CAppConfigObserver*> observers_;
};

// Writes the local-machine registry hive to storage.
void FlushRegistry();

// Decimal text read the way a standard stream reads a number (leading white
// space skipped, reading stops at the first character that is not part of
// it, 0 for none).
int64_t ParseStreamInteger(const CString& text, bool isSigned);
