/*
 * Starts from the defaults and passes each one as the fallback of its own key, so whatever the
 * file does not supply keeps its default.
 */
#include "ThermoSettings.h"

#include "utility/TIni.h"

ThermoSettings ThermoSettings::Load(const char* iniPath)
{
  ThermoSettings s;
  TIni ini(iniPath);
  if (ini.Load() != 0)
    return s;
  TIniSection* main = ini.FindSection("MAIN");
  if (main == nullptr)
    return s;
  s.degDb = main->GetDouble("deg_db", s.degDb);
  s.deltaDbKm = main->GetDouble("delta_dbkm", s.deltaDbKm);
  s.as2el = main->GetInt("AS2EL", s.as2el);
  s.filter = main->GetInt("Filter", s.filter);
  return s;
}
