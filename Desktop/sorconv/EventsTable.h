// The loss summary and the key events table of an export.
#pragma once

class CsvFile;
class TSorData;
class TSorBlockKeyEvents1E;

void AddLossSummary(CsvFile& table, const TSorData& trace);
// Title row and one row per key event; one cumulative loss for all rows.
void AddEventsTable(CsvFile& table, const TSorData& trace);
// The row of the event at index of the list; reads and advances the
// cumulative loss (dB).
void AddEventRow(CsvFile& table, const TSorData& trace, const TSorBlockKeyEvents1E& event, int index,
                 double& cumulativeLoss);
