/*
 * Gives typed access to the program's settings, which live under string keys in a CAppConfig
 * store. Most getters read the store on each call and supply a default for a missing value; touch
 * presence is the exception, read once at construction. Setters write straight to the store and
 * don't call observers themselves. The store's change callback is passed on to one observer list,
 * and a second list hears only from NotifyDeviceStateObservers. Template parts are kept as two
 * entries each, a text and a packed position and state.
 */
#include "appcore/CEMorvikReflectConfig.h"

#include <algorithm>

#include "devui/ConfigError.h"
#include "devui/FatalAssertion.h"
#include "devui/Logging.h"
#include "utility/TLogFile.h"

namespace {

constexpr const char* kAssertSource = "CEMorvikReflectConfig";
constexpr uint32_t kLastDistanceUnit = 4;  // miles

// The index in this table is the part number and the string is the key of its text; with
// "Properties" appended it is the key of its position and state. Reordering the entries would
// attach stored texts to other parts.
const char16_t* const kTemplatePartNames[tpPartsNum] = {
    u"TNameJobID",          u"TNameCableID",      u"TNameFiberID",        u"TNameDescriptionText",
    u"TNameStartPlaceText", u"TNameEndPlaceText", u"TNamePulsewidthText", u"TNameDeviceNumText"};

// "position_state"; anything else counts as not stored.
std::optional<TemplatePartProperties> ParseTemplateProperties(const CString& text)
{
  const int underscore = text.Find(u'_');
  // Rejects a text with no underscore (Find gives -1), with nothing before it, or with nothing
  // after it.
  if (underscore <= 0 || underscore + 1 >= text.GetLength())
    return std::nullopt;
  int position = 0;
  for (int i = 0; i < underscore; ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9')
      return std::nullopt;
    position = position * 10 + (c - u'0');
    // Checked after each digit, so a long run of digits is refused before the multiplication can
    // overflow.
    if (position >= tpPartsNum)
      return std::nullopt;
  }
  // The digit character is turned into its value: "2_1" gives position 2 and state 1.
  return TemplatePartProperties{position, text[underscore + 1] - u'0'};
}

}  // namespace

CCEMorvikReflectConfig::CCEMorvikReflectConfig(CAppConfig& store) : CKeyboardSettings(store), store_(store)
{
  // The store is given a plain pointer to this object, so it must outlive the object, and the
  // destructor has to take the pointer back.
  store_.AddObserver(this);
  auto touch = CAppConfig::ReadRegistryValue(u"SOFTWARE\\Quendor", u"isTouchPresent");
  // Only the low 16 bits count: 1 and 0x10001 both mean present, 0 and 0x10000 don't. Without the
  // registry value the member keeps its initial value.
  if (touch)
    touchPresent_ = (static_cast<uint32_t>(ParseStreamInteger(*touch, true)) & 0xFFFFu) == 1;
}

CCEMorvikReflectConfig::~CCEMorvikReflectConfig() { store_.RemoveObserver(this); }

void CCEMorvikReflectConfig::AddObserver(CConfigObserver* observer)
{
  FATAL_ASSERT(observer);
  observers_.push_back(observer);
}

void CCEMorvikReflectConfig::RemoveObserver(CConfigObserver* observer)
{
  FATAL_ASSERT(observer);
  // Only the first match is erased, so an observer added twice is called twice and has to be
  // removed twice. One that isn't in the list is ignored.
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (it != observers_.end())
    observers_.erase(it);
}

void CCEMorvikReflectConfig::AddDeviceStateObserver(CConfigObserver* observer)
{
  FATAL_ASSERT(observer);
  deviceStateObservers_.push_back(observer);
}

void CCEMorvikReflectConfig::RemoveDeviceStateObserver(CConfigObserver* observer)
{
  FATAL_ASSERT(observer);
  auto it = std::find(deviceStateObservers_.begin(), deviceStateObservers_.end(), observer);
  if (it != deviceStateObservers_.end())
    deviceStateObservers_.erase(it);
}

// Nothing in this class calls this on a store change: whoever changes the device state has to call
// it.
void CCEMorvikReflectConfig::NotifyDeviceStateObservers() { Notify(deviceStateObservers_, *this); }

// The changed key is dropped here, so observers get only the config and must read again whatever
// they depend on.
void CCEMorvikReflectConfig::OnAppConfigChanged(CAppConfig&, const CString&) { Notify(observers_, *this); }

// The list is taken by value, so a callback may add or remove observers without disturbing the
// loop. An observer removed during a round is still called in that round and must stay alive until
// it ends.
void CCEMorvikReflectConfig::Notify(std::vector<CConfigObserver*> observers, CCEMorvikReflectConfig& config)
{
  for (auto* it : observers) {
    FATAL_ASSERT_TEXT(it, "*it");
    it->OnConfigChanged(config);
  }
}

CString CCEMorvikReflectConfig::GetSerialNumber() const { return store_.GetString(u"Serial Number", CString()); }
CString CCEMorvikReflectConfig::GetDeviceType() const { return store_.GetString(u"Device Type", CString()); }
CString CCEMorvikReflectConfig::GetIdDll() const { return store_.GetString(u"ID_DLL", CString()); }

LanguageSettings CCEMorvikReflectConfig::GetLanguageSettings() const
{
  LanguageSettings settings;
  settings.languageDll = store_.GetString(u"DefaultLanguageDLL", CString());
  // An empty name counts as missing. There is no default for the language DLL, so the caller has
  // to be ready for the exception; the report language falls back to "Eng".
  if (settings.languageDll.IsEmpty())
    throw ConfigError("languageDll name");
  settings.reportLanguage = store_.GetString(u"ReportLang", u"Eng");
  return settings;
}

void CCEMorvikReflectConfig::SetLanguageSettings(const LanguageSettings& settings)
{
  store_.SetString(u"ReportLang", settings.reportLanguage);
  store_.SetString(u"DefaultLanguageDLL", settings.languageDll);
}

CString CCEMorvikReflectConfig::GetFontsFolderPath() const { return store_.GetRequiredString(u"FontsFolderPath"); }

CString CCEMorvikReflectConfig::GetReportFont(const CString& reportLanguage) const
{
  // The language is the start of the key: "Eng" looks up "EngReportFont". An absent or empty entry
  // falls back to the font shared by all languages.
  CString font = store_.GetString(reportLanguage + u"ReportFont", CString());
  return font.IsEmpty() ? store_.GetRequiredString(u"DefaultReportFont") : font;
}

uint32_t CCEMorvikReflectConfig::GetUIDistanceUnit() const
{
  // A missing value reads as 0, kilometres. A stored 5 is above the last unit, so it is logged and
  // also read as 0; the stored value itself isn't corrected.
  const uint32_t unit = store_.QueryUInt(u"UIDistanceUnit").value_or(0);
  // A stray value must not stop every start of the program.
  if (unit > kLastDistanceUnit) {
    // The log may not exist yet when settings are read, so it is tested first.
    if (LogFile != nullptr)
      LogFile->Error('U', "UIDistanceUnit out of range, using km:", std::to_string(unit).c_str());
    return 0;
  }
  return unit;
}

void CCEMorvikReflectConfig::SetUIDistanceUnit(uint32_t unit)
{
  // Stricter than the getter: a unit out of range here comes from the calling code, not from
  // stored data.
  FATAL_ASSERT_TEXT(unit <= kLastDistanceUnit, "rawUnit >= duKM && rawUnit <= duMI");
  store_.SetInt(u"UIDistanceUnit", unit);
}

bool CCEMorvikReflectConfig::GetInvertBackground() const
{
  return store_.QueryBool(u"InvertBackground").value_or(false);
}
void CCEMorvikReflectConfig::SetInvertBackground(bool on) { store_.SetBool(u"InvertBackground", on); }
bool CCEMorvikReflectConfig::GetAutoSavingEnabled() const
{
  return store_.QueryBool(u"AutoSavingEnabled").value_or(false);
}
void CCEMorvikReflectConfig::SetAutoSavingEnabled(bool on) { store_.SetBool(u"AutoSavingEnabled", on); }
bool CCEMorvikReflectConfig::GetTemplateNameEnabled() const
{
  return store_.QueryBool(u"TemplateNameEnabled").value_or(false);
}
void CCEMorvikReflectConfig::SetTemplateNameEnabled(bool on) { store_.SetBool(u"TemplateNameEnabled", on); }
bool CCEMorvikReflectConfig::GetQuerySave() const { return store_.QueryBool(u"QuerySave").value_or(false); }
void CCEMorvikReflectConfig::SetQuerySave(bool on) { store_.SetBool(u"QuerySave", on); }

CString CCEMorvikReflectConfig::GetAutoSavingPath() const
{
  // With nothing stored for either key this gives \Hard Disk\Data. A stored FlashFolder changes
  // the default, but not a path that was saved explicitly.
  return store_.GetString(u"AutoSavingPath", u"\\" + GetFlashFolder() + u"\\Data");
}

void CCEMorvikReflectConfig::SetAutoSavingPath(const CString& path) { store_.SetString(u"AutoSavingPath", path); }
CString CCEMorvikReflectConfig::GetTemplatePartValueName(int part)
{
  // The part number indexes the name table directly, so the range check here also covers the
  // template getters and setters that call this.
  FATAL_ASSERT(part >= 0 && part < tpPartsNum);
  return kTemplatePartNames[part];
}

TemplatePart CCEMorvikReflectConfig::GetTemplatePart(int part) const
{
  // Part 1, for example, reads its text from TNameCableID and its position and state from
  // TNameCableIDProperties. Missing or malformed properties don't affect the text.
  const CString name = GetTemplatePartValueName(part);
  TemplatePart result;
  result.text = store_.GetString(name, CString());
  const CString properties = store_.GetString(name + u"Properties", CString());
  if (!properties.IsEmpty())
    result.properties = ParseTemplateProperties(properties);
  return result;
}

void CCEMorvikReflectConfig::SetTemplatePartText(int part, const CString& text)
{
  store_.SetString(GetTemplatePartValueName(part), text);
}

void CCEMorvikReflectConfig::SetTemplatePartProperties(int part, const TemplatePartProperties& properties)
{
  CString text;
  // This is the form ParseTemplateProperties reads back: position 2 with state 1 is stored as
  // "2_1". Change both together.
  text.Format(u"%d_%d", properties.position, properties.state);
  store_.SetString(GetTemplatePartValueName(part) + u"Properties", text);
}

// The counter has the same key as the text of template part 2, so storing either one replaces the
// other.
int32_t CCEMorvikReflectConfig::GetFiberCounter() const { return store_.QueryInt(u"TNameFiberID").value_or(0); }
void CCEMorvikReflectConfig::SetFiberCounter(int32_t counter) { store_.SetSignedInt(u"TNameFiberID", counter); }
CString CCEMorvikReflectConfig::GetLastOpenedPath() const { return store_.GetString(u"LastOpenedPath", CString()); }
void CCEMorvikReflectConfig::SetLastOpenedPath(const CString& path) { store_.SetString(u"LastOpenedPath", path); }
CString CCEMorvikReflectConfig::GetLastSavedPath() const { return store_.GetString(u"LastSavedPath", CString()); }
void CCEMorvikReflectConfig::SetLastSavedPath(const CString& path) { store_.SetString(u"LastSavedPath", path); }
bool CCEMorvikReflectConfig::GetAutoModeMeasEnabled() const
{
  return store_.QueryBool(u"AutoModeMeasEnabled").value_or(false);
}
void CCEMorvikReflectConfig::SetAutoModeMeasEnabled(bool on) { store_.SetBool(u"AutoModeMeasEnabled", on); }
bool CCEMorvikReflectConfig::GetLiveModeMeasEnabled() const
{
  return store_.QueryBool(u"LiveModeMeasEnabled").value_or(false);
}
void CCEMorvikReflectConfig::SetLiveModeMeasEnabled(bool on) { store_.SetBool(u"LiveModeMeasEnabled", on); }
bool CCEMorvikReflectConfig::GetBeepAfterMeas() const { return store_.QueryBool(u"BeepAfterMeas").value_or(false); }
void CCEMorvikReflectConfig::SetBeepAfterMeas(bool on) { store_.SetBool(u"BeepAfterMeas", on); }
// 200 stands in when no coefficient is stored; a stored value is returned without a range check.
uint32_t CCEMorvikReflectConfig::GetZoomCoeff() const { return store_.QueryUInt(u"ZoomCoeff").value_or(200); }
void CCEMorvikReflectConfig::SetZoomCoeff(uint32_t coeff) { store_.SetInt(u"ZoomCoeff", coeff); }
bool CCEMorvikReflectConfig::GetShowScale() const { return store_.QueryBool(u"ShowScale").value_or(false); }
void CCEMorvikReflectConfig::SetShowScale(bool on) { store_.SetBool(u"ShowScale", on); }
// Unlike the other switches read in this class, this one is on when nothing is stored.
bool CCEMorvikReflectConfig::GetZoomToEndEvent() const { return store_.QueryBool(u"ZoomToEndEvent").value_or(true); }
void CCEMorvikReflectConfig::SetZoomToEndEvent(bool on) { store_.SetBool(u"ZoomToEndEvent", on); }
bool CCEMorvikReflectConfig::GetHidePassedEvents() const
{
  return store_.QueryBool(u"HidePassedEvents").value_or(false);
}
void CCEMorvikReflectConfig::SetHidePassedEvents(bool on) { store_.SetBool(u"HidePassedEvents", on); }
CString CCEMorvikReflectConfig::GetPassFailThresholdsName() const
{
  // The key says "PassFailed" where the method says "PassFail". Getter and setter must keep the
  // same spelling, or saved names are no longer found.
  return store_.GetString(u"PassFailedThresholdsName", u"default");
}
void CCEMorvikReflectConfig::SetPassFailThresholdsName(const CString& name)
{
  store_.SetString(u"PassFailedThresholdsName", name);
}
CString CCEMorvikReflectConfig::GetPassFailThresholdsRelativeFilePath() { return u"etc_gui/pass_fail_thresholds.ini"; }
// The default is 1, not the 0 used for the other signed numbers here.
int32_t CCEMorvikReflectConfig::GetSplitterType() const { return store_.QueryInt(u"SplitterType").value_or(1); }
void CCEMorvikReflectConfig::SetSplitterType(int32_t type) { store_.SetSignedInt(u"SplitterType", type); }
int32_t CCEMorvikReflectConfig::GetSpanBegin() const { return store_.QueryInt(u"SpanBegin").value_or(0); }
void CCEMorvikReflectConfig::SetSpanBegin(int32_t span) { store_.SetSignedInt(u"SpanBegin", span); }
uint32_t CCEMorvikReflectConfig::GetOtherParametersDialogActiveTabIndex() const
{
  return store_.QueryUInt(u"OtherParametersDialogActiveTabIndex").value_or(0);
}
void CCEMorvikReflectConfig::SetOtherParametersDialogActiveTabIndex(uint32_t index)
{
  store_.SetInt(u"OtherParametersDialogActiveTabIndex", index);
}
// The name carries no leading backslash: GetAutoSavingPath puts one in front when it builds its
// default.
CString CCEMorvikReflectConfig::GetFlashFolder() const { return store_.GetString(u"FlashFolder", u"Hard Disk"); }
CString CCEMorvikReflectConfig::GetRemovableFolder() const
{
  return store_.GetString(u"RemovableFolder", u"Removable Disk");
}
void CCEMorvikReflectConfig::SetAllowRemoteConnect(bool on) { store_.SetBool(u"AllowRemoteConnect", on); }
