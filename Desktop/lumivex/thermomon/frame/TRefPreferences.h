// The preference record of etc_gui/ref_user.ini [preferences]: the keys the
// temperature monitoring reads and writes. Texts are ANSI.
#pragma once

#include <string>

class TRefPreferences {
public:
  int TemplateAutoLoad = 0;
  int AutoMeas = 0;
  int AutoMeasInterval = 300;  // ms
  int AutoPlot = 0;
  int AutoSave = 0;
  int ShowMaxTemperatureTip = 1;
  std::string TemplatePath;
  std::string AutoSaveDir;
  std::string FileNameTemplate;
  std::string ThermoStatisticsDir;

  // Missing file or keys keep the defaults. Save answers false when the
  // file cannot be written.
  void Load(const std::string& iniPath);
  bool Save(const std::string& iniPath) const;
};
