/*
 * Moves the preference record to and from one ini section by walking two tables that pair a key
 * name with a member of the record. Load and Save share the tables, so a preference added there is
 * both read and written.
 */
#include "TRefPreferences.h"

#include "utility/TIni.h"

namespace {

constexpr const char* Section = "preferences";

struct IntKey {
  const char* name;
  // Pointer to member: this->*k.field reaches the named field of whichever record is being
  // processed.
  int TRefPreferences::*field;
};
constexpr IntKey IntKeys[] = {
    {"TemplateAutoLoad", &TRefPreferences::TemplateAutoLoad},
    {"AutoMeas", &TRefPreferences::AutoMeas},
    {"AutoMeasInterval", &TRefPreferences::AutoMeasInterval},
    {"AutoPlot", &TRefPreferences::AutoPlot},
    {"AutoSave", &TRefPreferences::AutoSave},
    {"ShowMaxTemperatureTip", &TRefPreferences::ShowMaxTemperatureTip},
};

struct TextKey {
  const char* name;
  std::string TRefPreferences::*field;
};
const TextKey TextKeys[] = {
    {"TemplatePath", &TRefPreferences::TemplatePath},
    {"AutoSaveDir", &TRefPreferences::AutoSaveDir},
    {"FileNameTemplate", &TRefPreferences::FileNameTemplate},
    {"ThermoStatisticsDir", &TRefPreferences::ThermoStatisticsDir},
};

}  // namespace

void TRefPreferences::Load(const std::string& iniPath)
{
  TIni ini(iniPath.c_str());
  if (ini.Load() != 0)
    return;
  TIniSection* s = ini.FindSection(Section);
  if (s == nullptr)
    return;
  // The field's present value is the fallback, so with AutoMeasInterval missing from the file, 300
  // stays 300.
  for (const IntKey& k : IntKeys)
    this->*k.field = s->GetInt(k.name, this->*k.field);
  for (const TextKey& k : TextKeys)
    this->*k.field = s->GetString(k.name, (this->*k.field).c_str());
}

bool TRefPreferences::Save(const std::string& iniPath) const
{
  TIni ini(iniPath.c_str());
  // The result is ignored on purpose of order: a file that does not load must not stop the keys
  // below from being set and saved.
  ini.Load();
  for (const IntKey& k : IntKeys)
    ini.SetInt(Section, k.name, this->*k.field);
  for (const TextKey& k : TextKeys)
    ini.SetString(Section, k.name, (this->*k.field).c_str());
  return ini.Save() == 0;
}
