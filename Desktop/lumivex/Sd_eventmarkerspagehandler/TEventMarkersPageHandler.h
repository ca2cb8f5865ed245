// The "Event Markers" page: one event of the current trace seen through
// the five markers of the splice-loss regime; typed marker distances,
// stepping through the events, saving, restoring, typing and deleting.
#pragma once

#include <vcl.h>

#include "Ribbonpagehandler/TRibbonPageHandler.h"

class TRefBox;
class TSorData;
class TSorBlockKeyEvents1E;

class TEventMarkersPageHandler : public TRibbonPageHandler {
public:
  // Regime is inherited, and setting it in the constructor means the handler carries the value 3
  // from its first use on.
  TEventMarkersPageHandler() { Regime = 3; }
  ~TEventMarkersPageHandler() override;

  void Activate() override;
  void Deactivate() override;
  // A refresh is exactly one UpdateEdits call, so a change to UpdateEdits also changes what the
  // base class's refresh does for this page.
  void Refresh() override { UpdateEdits(); }
  void Reset() override;
  virtual bool IsShown() { return Active; }

  void BindMarkerEdit(TRxSpinEdit* edit, int marker);
  void SetActivateAction(TCustomAction* a);
  void SetSpliceModeActions(TCustomAction* lsa, TCustomAction* twoPoint);
  void SetEditModeAction(TCustomAction* a);
  void SetPrevNextActions(TCustomAction* prev, TCustomAction* next);
  void SetSaveAction(TCustomAction* a);
  void SetRestoreAction(TCustomAction* a);
  void SetInsertMarkAction(TCustomAction* a);
  void SetDeleteAction(TCustomAction* a);
  void SetEventTypeActions(TCustomAction* reflective, TCustomAction* nonReflective);

  // Only the pointer is stored. FCurrentIndex, FRecord and the edits keep what they held for the
  // earlier trace until another call renews them.
  void SetSorData(TSorData* data) { FData = data; }
  void SetRefBox(TRefBox* box) { FRefBox = box; }
  void SetCurrentEvent(int index);
  void SetupEdits();
  void UpdateEdits();
  void ClearEdits();
  void ShowMarkerPosition(int marker);
  void ApplyEditedMarker(TRxSpinEdit* edit);
  bool IsFollowingEvents() const { return FFollowing; }
  bool MarkersDifferFromEvent();
  void SaveEvent();
  void ShowEventIndex();
  void UpdateEventType();
  bool InsertMarkEnabled();
  // Fills a record from the markers; false outside the splice-loss regime.
  bool FillEventFromMarkers(TSorBlockKeyEvents1E& record);
  // This is -1 at the start, so test it before using it as an index into an event list;
  // CurrentRecord likewise starts as null.
  int CurrentIndex() const { return FCurrentIndex; }
  TSorBlockKeyEvents1E* CurrentRecord() const { return FRecord; }

  // These four controls start as null and are public, so they are assigned from outside the class.
  TControl* EventMarkersSpliceDbValue = nullptr;
  TControl* EventMarkersReflectanceValue = nullptr;
  TControl* EventMarkersLeftFLValue = nullptr;
  TControl* EventMarkersRightFLValue = nullptr;
  // Shows the index text as the caption of the ribbon group EventTableIndex.
  std::function<void(const vcl::UnicodeString&)> EventTableIndex;
  vcl::UnicodeString IndexText = u"Event index:";
  // The callbacks start empty, and calling an empty std::function throws std::bad_function_call,
  // so each needs a target or a test before it is called.
  std::function<void()> OnActivatePage, OnEdit, OnPrevious, OnNext, OnSave, OnDelete, OnRestore, OnEventType;

private:
  TSorBlockKeyEvents1E* RecordAt(int index) const;
  double MarkerKm(int marker) const;
  double TimeKm(double t) const;
  int32_t MarkerTimeOf(int marker) const;
  long TimeMarkerPosition(double t) const;
  void SetEdit(int marker, double km);
  void SetRange(int marker, double lowKm, double highKm);
  void LimitNeighbourEdits(int marker);
  void ShowValues();
  void ShowAttenuation(int from, int to, bool right, TControl* text);
  bool IsEndCodeOf(const TSorBlockKeyEvents1E& e) const;

  // There is one slot for each of the five markers, so a marker number used as an index must lie
  // between 0 and 4. Slots start as null.
  TRxSpinEdit* FEdits[5] = {};
  TCustomAction* actActivateEventMarkersMode = nullptr;
  TCustomAction* actSpliceModeLSA = nullptr;
  TCustomAction* actSpliceMode2PT = nullptr;
  TCustomAction* actEventsEditMode = nullptr;
  TCustomAction* actEventIndexPrev = nullptr;
  TCustomAction* actEventIndexNext = nullptr;
  TCustomAction* actSaveEvent = nullptr;
  TCustomAction* actRestoreEvent = nullptr;
  TCustomAction* actModeFix = nullptr;
  TCustomAction* actDeleteEvent = nullptr;
  TCustomAction* actEventTypeReflective = nullptr;
  TCustomAction* actEventTypeNonReflective = nullptr;
  TRefBox* FRefBox = nullptr;
  TSorData* FData = nullptr;
  // The index of -1 and the null record together say that no event is chosen yet.
  int FCurrentIndex = -1;
  TSorBlockKeyEvents1E* FRecord = nullptr;
  bool FHasEvent = false;
  bool FEndEvent = false;
  bool FFirstEvent = false;
  // The limits start wider than any distance on a fibre, so a comparison with them excludes
  // nothing until real limits are stored.
  double FLowest = -1e20;
  double FHighest = 1e20;
  bool FNoEvent = true;
  bool FFollowing = false;
  bool FSuppress = false;
  bool FEdited = false;
};
