// Edits of one trace's event lists that keep every index-keyed list in
// step; the trace window, the event table and the templates use them.
#pragma once

class TSorData;

// A key event (never the first or an end event) with its threshold sets,
// monitored entry and landmark references, its neighbour's attenuation
// recomputed; with keyEvent false the maker event at index.
void DeleteEvent(TSorData* trace, int index, bool keyEvent);
// The key events from index first on are removed.
void TruncateKeyEvents(TSorData* trace, int first);
// The target's events become converted copies of the source's.
void CopyEvents(TSorData* target, TSorData* source);
// Reflectance (dB) of the highest level between the two times against the
// level at the earlier one; the backscatter coefficient when nothing rises.
double CalcPeakReflectance(TSorData* trace, double time1, double time2);
// A file of the first issue keeps no marker locations: each of its events
// gets the sections to its neighbours, from a pulse and two points after
// one event to two points before the next, so that choosing, editing or
// deleting it measures the fibre and not the trace's start. Events that
// hold marker locations are left alone. A file that gives the sections
// before its events but none after them gets each event's after section
// from the next event's before section. True when any were given.
bool FillMissingMarkerLocations(TSorData& trace);
