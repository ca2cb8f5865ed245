// Writes the seed inputs of the ini readers' fuzz target into a folder (a
// host path) through the ini writers: sections of numbers and texts,
// comments and a section without keys, in narrow and in UTF-16 form.
#include <cstdio>
#include <filesystem>
#include <string>

#include "standin/path.h"
#include "utility/TIni.h"
#include "utility/TwIni.h"

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_ini_corpus FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);

  const std::u16string modelName = win::ToWindowsPath(folder / "model.ini");
  TIni model(std::string(modelName.begin(), modelName.end()).c_str());
  model.SetWriteEmptySections(true);
  model.SetString("Model", "Name", "reflect");
  model.SetInt("Model", "Lasers", 2);
  model.SetDouble("Model", "Index", 1.4682);
  model.GetString("Model", "; a comment line", nullptr);
  model.SetInt("Laser1", "Wavelength", 1310);
  model.SetDouble("Laser1", "Power", -3.25e-2);
  model.SetString("Laser2", "Wavelength", "-2147483647 nm");
  model.AddSection("Empty");
  if (model.Save() != 0)
    return 1;

  const std::u16string wide = win::ToWindowsPath(folder / "settings.ini");
  TwIni settings;
  settings.SetString(u"Measure", u"Folder", u"\\Hard Disk\\Data");
  settings.SetInt(u"Measure", u"Averages", 1024);
  settings.SetDouble(u"Measure", u"Range", 2.5e4);
  settings.SetString(u"Text", u"Caption", u"\u0418\u0437\u043c\u0435\u0440\u0435\u043d\u0438\u0435");
  return settings.Save(wide.c_str());
}
