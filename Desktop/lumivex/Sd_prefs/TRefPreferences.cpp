/*
 * Loads and stores the preferences and the recent files in an ini file. VisitKeys holds the one
 * list of keys and fields, and Reader and Writer are the two visitors run over it, so a new
 * preference needs its key there once, plus a value in SetDefaults. Read replaces the fields from
 * the file, while Write first loads the present file and changes only its own sections in it.
 * Construction sets defaults but reads nothing; the caller has to run Read.
 */
#include "TRefPreferences.h"

#include <windows.h>
#include "win/user.h"

#include <cstdio>
#include <string>

#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TStringResource.h"
#include "Vcl_util/UserIniFile.h"
#include "sor/TLenUnit.h"
#include "utility/TIni.h"
#include "vcl/AnsiString.h"

using vcl::AnsiString;
using vcl::UnicodeString;

const char16_t DefaultCloudServerAddress[] = u"cloud.lumivex.example";

namespace {

constexpr std::array<int, 5> DefaultWPS{0, 0, 0, 640, 480};
constexpr std::array<int, 5> DefaultEPS{0, 220, 220, 460, 250};
constexpr std::array<int, 8> DefaultSunWPS{557, 31, 676, 123, 3, 30, 122, 574};

// One pass over the keys of [preferences] in the order the writer sets
// them; the visitor reads or writes each field.
template <class Visitor>
void VisitKeys(TRefPreferences& p, Visitor& v, bool readOrder)
{
  // The last argument of each Int call is the value for a missing key. Only Reader uses it; Writer
  // ignores it.
  v.Unit("DistanceUnit", p.DistanceUnit);
  v.Int("FileAutonumbering", p.FileAutonumbering, 0);
  v.Int("SaveAsEx", p.SaveAsEx, 0);
  v.Int("SaveAsExNewOnly", p.SaveAsExNewOnly, 1);
  v.Int("PrintColor", p.PrintColor, 1);
  v.Int("PrintEx", p.PrintEx, 0);
  v.Int("DoAuto", p.DoAuto, 0);
  v.Int("DoFilter", p.DoFilter, 0);
  v.Int("DoBeep", p.DoBeep, 1);
  v.Int("DoAutoZoom", p.DoAutoZoom, 1);
  v.Int("MaximizeNew", p.MaximizeNew, 1);
  v.Int("CopyDescript", p.CopyDescript, 0);
  v.Int("ShowGrid", p.ShowGrid, 1);
  v.Int("ShowGridMarks", p.ShowGridMarks, 1);
  v.Int("ShowMaxTemperatureTip", p.ShowMaxTemperatureTip, 1);
  v.Int("ShowEventBar", p.ShowEventBar, 0);
  v.Int("ShowEventInfo", p.ShowEventInfo, 1);
  v.Int("AutoScrollV", p.AutoScrollV, 0);
  v.Int("MarkerSpeedLo", p.MarkerSpeedLo, 100);
  v.Int("MarkerSpeedHi", p.MarkerSpeedHi, 30);
  v.Int("AccelDelay", p.AccelDelay, 10);
  v.Int("CheckDevice", p.CheckDevice, 1);
  v.Int("ConfirmExit", p.ConfirmExit, 0);
  v.Int("RemindSave", p.RemindSave, 1);
  v.Int("ZoomMode", p.ZoomMode, 3);
  v.Int("ZoomHorzValue", p.ZoomHorzValue, 200);
  v.Int("ZoomVertValue", p.ZoomVertValue, 200);
  v.Int("KeepPosSize", p.KeepPosSize, 1);
  v.Int("KeepWorkDir", p.KeepWorkDir, 1);
  v.Int("EnableFilesDrop", p.EnableFilesDrop, 1);
  v.Int("RegExtOnStart", p.RegExtOnStart, 0);
  v.Text("LanguageFile", p.LanguageFile);
  v.Text("HelpFile", p.HelpFile);
  v.Text("SaveAsExSetupFile", p.SaveAsExSetupFile);
  v.Text("PrintExSetupFile", p.PrintExSetupFile);
  v.Text("WorkDir", p.WorkDir);
  v.Text("UtilWorkDir", p.UtilWorkDir);
  v.Text("LumivexServerAddr", p.LumivexServerAddr);
  v.Int("LumivexServerPort", p.LumivexServerPort, 443);
  v.Text("ThermoStatisticsDir", p.ThermoStatisticsDir);
  v.Int("TemplateAutoLoad", p.TemplateAutoLoad, 0);
  v.Int("AutoMeas", p.AutoMeas, 0);
  v.Int("AutoMeasInterval", p.AutoMeasInterval, 300);
  v.Int("AutoPlot", p.AutoPlot, 0);
  v.Int("AutoSave", p.AutoSave, 0);
  // Values are found by key name, so the order of these two does not change what is read. It only
  // decides which one the writer sets first.
  if (readOrder) {
    v.Int("UploadAfterMeasurement", p.UploadAfterMeasurement, 0);
    v.Int("Precision", p.Precision, 3);
  } else {
    v.Int("Precision", p.Precision, 3);
    v.Int("UploadAfterMeasurement", p.UploadAfterMeasurement, 0);
  }
  v.Text("TemplatePath", p.TemplatePath);
  v.Text("AutoSaveDir", p.AutoSaveDir);
  v.Text("FileNameTemplate", p.FileNameTemplate);
  v.Numbers("WPS", p.WPS.data(), 5);
  v.Numbers("EPS", p.EPS.data(), 5);
  v.Numbers("SUN_WPS", p.SUN_WPS.data(), 8);
  v.Int("MoveOnClick", p.MoveOnClick, 1);
  v.Int("Add2BatchMode", p.Add2BatchMode, 1104);
}

// Knows two lengths, 5 and 8; another count would get the format for eight. VisitKeys passes only
// these two, matching the array sizes.
const char* NumbersFormat(int count) { return count == 5 ? "%d, %d, %d, %d, %d" : "%d, %d, %d, %d, %d, %d, %d, %d"; }

struct Reader {
  TIniSection* s;
  void Unit(const char* key, int& value)
  {
    TLenUnit units;
    // The unit is stored as its text key, not as its number, and a missing entry is looked up as
    // "mt".
    value = units.FindKey(s->GetString(key, "mt"));
  }
  void Int(const char* key, int& value, int missing) { value = s->GetInt(key, missing); }
  // A missing key gives an empty text, not the value the field held before.
  void Text(const char* key, UnicodeString& value) { value = AnsiString(s->GetString(key, "")).ToUnicode(); }
  void Numbers(const char* key, int* values, int count)
  {
    const TIniKey* k = s->FindKey(key);
    // Unlike the other kinds, a missing list leaves the field as it was, so the default window
    // positions survive.
    if (k == nullptr || k->GetValue() == nullptr)
      return;
    int read[8] = {};
    const int n = std::sscanf(k->GetValue(), NumbersFormat(count), &read[0], &read[1], &read[2], &read[3], &read[4],
                              &read[5], &read[6], &read[7]);
    // Only the numbers really parsed are copied. With "1, 10, 20" for WPS, n is 3 and the last two
    // values stay as they were; for an empty text sscanf returns a negative n and nothing changes.
    for (int i = 0; i < n && i < count; ++i)
      values[i] = read[i];
  }
};

struct Writer {
  TIniSection* s;
  void Unit(const char* key, int& value)
  {
    TLenUnit units;
    s->SetString(key, units.GetKey(value));
  }
  void Int(const char* key, int& value, int) { s->SetInt(key, value); }
  void Text(const char* key, UnicodeString& value) { s->SetString(key, AnsiString(value).c_str()); }
  void Numbers(const char* key, int* values, int count)
  {
    // Large enough for the longest case: eight numbers of up to 11 characters and seven separators
    // of 2 make 102, plus the terminator.
    char text[128];
    if (count == 5)
      std::snprintf(text, sizeof text, "%d, %d, %d, %d, %d", values[0], values[1], values[2], values[3], values[4]);
    else
      std::snprintf(text, sizeof text, "%d, %d, %d, %d, %d, %d, %d, %d", values[0], values[1], values[2], values[3],
                    values[4], values[5], values[6], values[7]);
    s->SetString(key, text);
  }
};

// The index is padded to two digits, so the ten slots run from RecentFile00 to RecentFile09.
// Twelve characters and the terminator fit the buffer.
std::string RecentKey(int i)
{
  char key[16];
  std::snprintf(key, sizeof key, "RecentFile%02d", i);
  return key;
}

// The fallback lets the error box in Write appear with a readable text even when no string table
// is loaded.
UnicodeString Text(int id, const char16_t* fallback)
{
  return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(fallback);
}

}  // namespace

TRefPreferences::TRefPreferences() : TRefPreferences(ProgramFolderPath()) {}

// SetDefaults is needed here although the fields have initial values: the window position arrays
// and the server address get their real defaults only there.
TRefPreferences::TRefPreferences(const UnicodeString& programFolder) : folder_(programFolder) { SetDefaults(); }

UnicodeString TRefPreferences::FileName() const { return folder_ + u"etc_gui\\ref_user.ini"; }

// Leaves RecentFiles and the folder untouched, so resetting the preferences does not lose the list
// of recent files.
void TRefPreferences::SetDefaults()
{
  DistanceUnit = 0;
  FileAutonumbering = 0;
  SaveAsEx = 0;
  SaveAsExNewOnly = 1;
  PrintColor = 1;
  PrintEx = 0;
  DoAuto = 0;
  DoFilter = 0;
  DoBeep = 1;
  DoAutoZoom = 1;
  MaximizeNew = 1;
  CopyDescript = 0;
  ShowGrid = 1;
  ShowGridMarks = 1;
  ShowMaxTemperatureTip = 1;
  ShowEventBar = 0;
  ShowEventInfo = 1;
  AutoScrollV = 0;
  MarkerSpeedLo = 100;
  MarkerSpeedHi = 30;
  AccelDelay = 10;
  CheckDevice = 0;
  ConfirmExit = 0;
  RemindSave = 1;
  ZoomMode = 3;
  ZoomHorzValue = 200;
  ZoomVertValue = 200;
  KeepPosSize = 1;
  KeepWorkDir = 1;
  EnableFilesDrop = 1;
  RegExtOnStart = 0;
  LanguageFile = HelpFile = SaveAsExSetupFile = PrintExSetupFile = WorkDir = UtilWorkDir = UnicodeString();
  LumivexServerAddr = DefaultCloudServerAddress;
  LumivexServerPort = 443;
  ThermoStatisticsDir = UnicodeString();
  TemplateAutoLoad = 0;
  AutoMeas = 0;
  AutoMeasInterval = 300;
  AutoPlot = 0;
  AutoSave = 0;
  Precision = 3;
  UploadAfterMeasurement = 0;
  TemplatePath = AutoSaveDir = FileNameTemplate = UnicodeString();
  WPS = DefaultWPS;
  EPS = DefaultEPS;
  SUN_WPS = DefaultSunWPS;
  MoveOnClick = 1;
  Add2BatchMode = 1104;
}

// Copies everything, the recent files included, except the folder. Keeping its own folder means
// that a later Write still goes to this object's file and not to the other's.
void TRefPreferences::Assign(const TRefPreferences& other)
{
  const UnicodeString folder = folder_;
  *this = other;
  folder_ = folder;
}

void TRefPreferences::Read()
{
  TIni ini;
  // Any state but Loaded ends the reading with the fields as they are, normally the defaults from
  // the constructor.
  if (LoadUserIni(ini, FileName()) != TUserIniState::Loaded)
    return;
  TIniSection* section = ini.FindSection("preferences");
  if (section == nullptr)
    return;
  Reader reader{section};
  VisitKeys(*this, reader, true);
  TIniSection* recent = ini.AddSection("recentfiles");
  // Each slot is replaced, and one without a key becomes empty. The ini object is local and is not
  // saved here.
  for (int i = 0; i < RecentCount; ++i)
    RecentFiles[static_cast<size_t>(i)] = AnsiString(recent->GetString(RecentKey(i).c_str(), "")).ToUnicode();
}

int TRefPreferences::Write()
{
  TIni ini;
  // The present file is loaded first so that sections other than the two set below are written
  // back with it.
  const TUserIniState state = LoadUserIni(ini, FileName());
  // Going on would save an ini holding only these two sections over the file. Other states
  // continue, so a missing file can be created.
  if (state == TUserIniState::Unreadable) {
    // Its other sections belong to other parts of the program: keep it.
    LogError('D', "preferences not stored, file unreadable:", AnsiString(FileName()).c_str());
    return 2;
  }
  Writer writer{ini.AddSection("preferences")};
  VisitKeys(*this, writer, false);
  TIniSection* recent = ini.AddSection("recentfiles");
  for (int i = 0; i < RecentCount; ++i)
    recent->SetString(RecentKey(i).c_str(), AnsiString(RecentFiles[static_cast<size_t>(i)]).c_str());
  const int result = SaveUserIni(ini, FileName());
  // Only a refusal for lack of permission is reported to the user here; the caller must check the
  // result for other failures.
  if (result == 4)
    MessageBoxW(nullptr, Text(3103, u"Error writing file: no write permissions.").c_str(),
                Text(3001, u"Error!").c_str(), MB_TASKMODAL | MB_ICONERROR | MB_OK);
  return result;
}

// Puts a name at the front of the list. A name already present, compared without regard to case,
// trades places with the first entry and keeps its stored spelling: adding C to A, B, C gives C,
// B, A. A new name shifts the others down: adding D to A, B, C gives D, A, B, C.
void TRefPreferences::AddRecentFile(const UnicodeString& name)
{
  for (int i = 0; i < RecentCount; ++i) {
    if (RecentFiles[static_cast<size_t>(i)].CompareIC(name) == 0) {
      std::swap(RecentFiles[0], RecentFiles[static_cast<size_t>(i)]);
      return;
    }
  }
  // Runs from the end so that each entry is copied before it is overwritten. The one in the last
  // slot drops out.
  for (int i = RecentCount - 1; i > 0; --i)
    RecentFiles[static_cast<size_t>(i)] = RecentFiles[static_cast<size_t>(i - 1)];
  RecentFiles[0] = name;
}
