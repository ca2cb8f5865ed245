// The program's typed view of its settings: one getter or setter per value
// of HKLM "Software\ZRV", the observers told of every change, and the
// touch-screen, VFL and remote-control flags.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "devui/AppConfig.h"
#include "devui/KeyboardSettings.h"
#include "mfc/CString.h"

// Sits between the settings store and the rest of the program. The setting values belong to the
// store it refers to, while the observer lists and the three flags live only in the object itself.
// It is also an observer type for the store: a store change arrives by value name in
// OnAppConfigChanged, whereas its own observers get just the config object. Device-state observers
// form a second list, told through NotifyDeviceStateObservers.
class CCEMorvikReflectConfig;

class CConfigObserver {
public:
  CConfigObserver() = default;
  CConfigObserver(const CConfigObserver&) = delete;
  CConfigObserver& operator=(const CConfigObserver&) = delete;
  virtual ~CConfigObserver() = default;
  // The call does not say which value changed, so an observer has to read again every setting it
  // depends on.
  virtual void OnConfigChanged(CCEMorvikReflectConfig& config) = 0;
};

// Report language name and UI resource library file name.
struct LanguageSettings {
  CString reportLanguage;
  CString languageDll;
};

// Where a file-name template part goes: its place in the name and its state
// (0 not used, 1 file-name part, 2 folder part).
struct TemplatePartProperties {
  int position = 0;
  int state = 0;
};

struct TemplatePart {
  CString text;
  // Empty is a different answer from position 0 with state 0: it means there are no properties at
  // all, so test it before reading them.
  std::optional<TemplatePartProperties> properties;
};

enum TemplatePartIndex {
  tpJobID,
  tpCableID,
  tpFiberID,
  tpDescription,
  tpStartPlace,
  tpEndPlace,
  tpPulsewidth,
  tpDeviceNum,
  // Not a part but their count: numbering starts at 0 with tpJobID, so valid parts run from 0 to 7
  // and this is 8. A new part has to go before it to keep the count right.
  tpPartsNum
};

class CCEMorvikReflectConfig : public CAppConfigObserver, public CKeyboardSettings {
public:
  explicit CCEMorvikReflectConfig(CAppConfig& store);
  ~CCEMorvikReflectConfig() override;

  // Even a const config hands out a store that can be changed.
  CAppConfig& GetStore() const { return store_; }

  void AddObserver(CConfigObserver* observer);
  void RemoveObserver(CConfigObserver* observer);
  void AddDeviceStateObserver(CConfigObserver* observer);
  void RemoveDeviceStateObserver(CConfigObserver* observer);
  void NotifyDeviceStateObservers();

  bool IsTouchPresent() const { return touchPresent_; }
  bool IsVflPresent() const { return vflPresent_; }
  // Only the member changes and no observer hears of it here; a caller that needs the device-state
  // observers told calls NotifyDeviceStateObservers as well.
  void SetVflPresent(bool present) { vflPresent_ = present; }
  bool IsRemoteControlEnabled() const { return remoteControl_; }
  void EnableRemoteControl(bool enabled) { remoteControl_ = enabled; }

  CString GetSerialNumber() const;
  CString GetDeviceType() const;
  CString GetIdDll() const;
  // Throws ConfigError "languageDll name" when empty.
  LanguageSettings GetLanguageSettings() const;
  void SetLanguageSettings(const LanguageSettings& settings);
  CString GetFontsFolderPath() const;
  // The report font of the language, else "DefaultReportFont" (required then).
  CString GetReportFont(const CString& reportLanguage) const;
  // 0 km, 1 m, 2 ft, 3 kft, 4 mi; a stored value above 4 gives 0.
  uint32_t GetUIDistanceUnit() const;
  void SetUIDistanceUnit(uint32_t unit);
  bool GetInvertBackground() const;
  void SetInvertBackground(bool on);
  bool GetAutoSavingEnabled() const;
  void SetAutoSavingEnabled(bool on);
  bool GetTemplateNameEnabled() const;
  void SetTemplateNameEnabled(bool on);
  bool GetQuerySave() const;
  void SetQuerySave(bool on);
  CString GetAutoSavingPath() const;
  void SetAutoSavingPath(const CString& path);
  TemplatePart GetTemplatePart(int part) const;
  void SetTemplatePartText(int part, const CString& text);
  void SetTemplatePartProperties(int part, const TemplatePartProperties& properties);
  static CString GetTemplatePartValueName(int part);
  int32_t GetFiberCounter() const;
  void SetFiberCounter(int32_t counter);
  CString GetLastOpenedPath() const;
  void SetLastOpenedPath(const CString& path);
  CString GetLastSavedPath() const;
  void SetLastSavedPath(const CString& path);
  bool GetAutoModeMeasEnabled() const;
  void SetAutoModeMeasEnabled(bool on);
  bool GetLiveModeMeasEnabled() const;
  void SetLiveModeMeasEnabled(bool on);
  bool GetBeepAfterMeas() const;
  void SetBeepAfterMeas(bool on);
  uint32_t GetZoomCoeff() const;
  void SetZoomCoeff(uint32_t coeff);
  bool GetShowScale() const;
  void SetShowScale(bool on);
  bool GetZoomToEndEvent() const;
  void SetZoomToEndEvent(bool on);
  bool GetHidePassedEvents() const;
  void SetHidePassedEvents(bool on);
  CString GetPassFailThresholdsName() const;
  void SetPassFailThresholdsName(const CString& name);
  static CString GetPassFailThresholdsRelativeFilePath();
  int32_t GetSplitterType() const;
  void SetSplitterType(int32_t type);
  int32_t GetSpanBegin() const;
  void SetSpanBegin(int32_t span);
  uint32_t GetOtherParametersDialogActiveTabIndex() const;
  void SetOtherParametersDialogActiveTabIndex(uint32_t index);
  CString GetFlashFolder() const;
  CString GetRemovableFolder() const;
  void SetAllowRemoteConnect(bool on);

  void OnAppConfigChanged(CAppConfig& config, const CString& valueName) override;

private:
  // The list comes by value, so an observer that adds or removes itself during the round alters
  // the member list and not the one in use. One removed meanwhile is still in that copy, so it
  // must not be destroyed before the round ends.
  static void Notify(std::vector<CConfigObserver*> observers, CCEMorvikReflectConfig& config);

  // Held by reference, so the store has to outlive this object.
  CAppConfig& store_;
  std::vector<CConfigObserver*> observers_;
  std::vector<CConfigObserver*> deviceStateObservers_;
  bool touchPresent_ = false;
  bool vflPresent_ = false;
  bool remoteControl_ = false;
};
