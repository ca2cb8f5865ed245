/*
 * Forwards a library name to the report loader and returns its result.
 */
#include "devui/ReportResourceLibrary.h"

#include "tracereport/ResourceDll.h"

bool LoadReportResourceLibrary(const char* utf8Name) { return treport::LoadProcessResourceDll(utf8Name); }
