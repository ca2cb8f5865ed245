// Where the temperature monitoring keeps its settings: etc_gui/Thermo.ini
// beside the program, as a narrow Windows path for the ini class.
#pragma once

#include <string>

std::string ThermoIniPath();
// Any file of the program's folder, relative path with "/" or "\".
std::string ProgramFilePath(const char* relative);
