// The user's preferences of the desktop program and its ten recent files,
// kept in etc_gui/ref_user.ini beside the program.
#pragma once

#include <array>

#include "vcl/UnicodeString.h"

class TRefPreferences {
public:
  static constexpr int RecentCount = 10;

  // The program folder's etc_gui/ref_user.ini.
  TRefPreferences();
  // The same file below another program folder (with its final '\').
  explicit TRefPreferences(const vcl::UnicodeString& programFolder);

  void SetDefaults();
  void Assign(const TRefPreferences& other);
  // Nothing changes when the file or its [preferences] section is missing.
  void Read();
  // 0 stored; 4 refused for lack of write permission (reported with a box);
  // 2 the file is there but unreadable (left alone, reported in the log);
  // 1 any other failure.
  int Write();
  void AddRecentFile(const vcl::UnicodeString& name);
  vcl::UnicodeString FileName() const;

  int DistanceUnit = 0;
  int FileAutonumbering = 0;
  int SaveAsEx = 0;
  int SaveAsExNewOnly = 1;
  int PrintColor = 1;
  int PrintEx = 0;
  int DoAuto = 0;
  int DoFilter = 0;
  int DoBeep = 1;
  int DoAutoZoom = 1;
  int MaximizeNew = 1;
  int CopyDescript = 0;
  int ShowGrid = 1;
  int ShowGridMarks = 1;
  int ShowMaxTemperatureTip = 1;
  int ShowEventBar = 0;
  int ShowEventInfo = 1;
  int AutoScrollV = 0;
  int MarkerSpeedLo = 100;
  int MarkerSpeedHi = 30;
  int AccelDelay = 10;
  int CheckDevice = 0;
  int ConfirmExit = 0;
  int RemindSave = 1;
  int ZoomMode = 3;
  int ZoomHorzValue = 200;
  int ZoomVertValue = 200;
  int KeepPosSize = 1;
  int KeepWorkDir = 1;
  int EnableFilesDrop = 1;
  int RegExtOnStart = 0;
  vcl::UnicodeString LanguageFile;
  vcl::UnicodeString HelpFile;
  vcl::UnicodeString SaveAsExSetupFile;
  vcl::UnicodeString PrintExSetupFile;
  vcl::UnicodeString WorkDir;
  vcl::UnicodeString UtilWorkDir;
  vcl::UnicodeString LumivexServerAddr;
  int LumivexServerPort = 443;
  vcl::UnicodeString ThermoStatisticsDir;
  int TemplateAutoLoad = 0;
  int AutoMeas = 0;
  int AutoMeasInterval = 300;
  int AutoPlot = 0;
  int AutoSave = 0;
  int Precision = 3;
  int UploadAfterMeasurement = 0;
  vcl::UnicodeString TemplatePath;
  vcl::UnicodeString AutoSaveDir;
  vcl::UnicodeString FileNameTemplate;
  std::array<int, 5> WPS{};
  std::array<int, 5> EPS{};
  std::array<int, 8> SUN_WPS{};
  int MoveOnClick = 1;
  int Add2BatchMode = 1104;
  std::array<vcl::UnicodeString, RecentCount> RecentFiles;

private:
  vcl::UnicodeString folder_;
};

// The default address of the cloud service: a setting of the installation.
extern const char16_t DefaultCloudServerAddress[];
