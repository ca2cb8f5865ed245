// The data points table of an export: distance and level of every point of
// the first data group at or after the user offset.
#pragma once

class CsvFile;
class TSorData;

void AddPointRows(CsvFile& table, const TSorData& trace);
