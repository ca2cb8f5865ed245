// Edits of a trace's key-event table that keep every index-keyed list in
// step: event numbers, monitoring threshold sets, monitored events,
// landmark references and the maker section events.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

void RebuildEventLinks(TSorData& trace);
// Takes the event over and returns its index; -1 (the event stays the
// caller's) when its position lies outside the trace.
int32_t InsertKeyEvent(TSorData& trace, TSorBlockKeyEvents1E* event);
// Refuses index 0 and end events.
void DeleteKeyEvent(TSorData& trace, int32_t i);
// Keeps the first event and the first end event after it; returns 1.
int32_t ReduceToLinkEvents(TSorData& trace);
void ClearKeyEvents(TSorData& trace);
void RenumberKeyEvents(TSorData* trace);
int32_t FindKeyEvent(const TSorData& trace, const TSorBlockKeyEvents1E* event);
int32_t HasMeasuredSections(const TSorData& trace);
int32_t CalcMakerEventLoss(const TSorData& trace, TSorBlockZRVEvents1E& event);
// 0 when inserted (taken over), 1 when ML0 lies outside the trace.
int32_t InsertMakerEvent(TSorData& trace, TSorBlockZRVEvents1E* event);
void BuildSectionEvents(TSorData& trace);
// The trace's events, section events and landmarks become converted copies
// of the base trace's.
void CopyEvents(TSorData& trace, const TSorData& base);
