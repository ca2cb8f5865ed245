// The report engine's language library, loaded once for the program.
#pragma once

// False when one is loaded already or the library does not load.
bool LoadReportResourceLibrary(const char* utf8Name);
