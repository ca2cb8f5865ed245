// Open traces: the colours and current index of a window's list, its
// limits, the own-trace lookups, copies, the event filter, and the open
// traces the windows and the event table share (who hears what, the
// selected event through the filter).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Opentraces/TEventFilter.h"
#include "Opentraces/TOpenTraces.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "sor/TSorData.h"
#include "vcl/Exception.h"

namespace {

constexpr vcl::TColor Navy = 0x800000, Green = 0x008000, Maroon = 0x000080, Purple = 0x800080, Gray = 0x808080,
                      Olive = 0x008080, Black = 0x000000, Teal = 0x808000;

// TraceColorTable is global and deletions reorder it, so it is reset on both sides of a test;
// otherwise the expected colours would depend on which tests ran before.
class RefListTest : public ::testing::Test {
protected:
  void SetUp() override { TraceColorTable = InitialTraceColors; }
  void TearDown() override { TraceColorTable = InitialTraceColors; }
  // A failed ASSERT leaves this helper but not the calling test.
  void Fill(int n)
  {
    for (int i = 0; i < n; ++i)
      ASSERT_TRUE(list.Add(new TRef()));
  }
  TRefList list;
};

}  // namespace

TEST_F(RefListTest, EightTracesTakeTheTableAndANinthIsRefused)
{
  Fill(8);
  const vcl::TColor expected[] = {Navy, Green, Maroon, Purple, Gray, Olive, Black, Teal};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(list.Items(i)->Color, expected[i]);
  // A refused trace stays with the caller, so the unique_ptr has to free it.
  auto ninth = std::make_unique<TRef>();
  EXPECT_FALSE(list.CanAdd());
  EXPECT_FALSE(list.Add(ninth.get()));
  EXPECT_FALSE(list.Insert(ninth.get(), 3));
  EXPECT_EQ(list.Count(), 8);
}

TEST_F(RefListTest, DeleteRotatesTheSharedTable)
{
  Fill(3);
  // Green moves to the end of the table and the entries behind it move up one place. The remaining
  // traces keep their colours and still match their positions, and the next trace, at index 2,
  // takes Purple.
  list.Delete(1);
  EXPECT_EQ(list.Items(0)->Color, Navy);
  EXPECT_EQ(list.Items(1)->Color, Maroon);
  ASSERT_TRUE(list.Add(new TRef()));
  EXPECT_EQ(list.Items(2)->Color, Purple);
  const std::array<vcl::TColor, 8> rotated{Navy, Maroon, Purple, Gray, Olive, Black, Teal, Green};
  EXPECT_EQ(TraceColorTable, rotated);
}

TEST_F(RefListTest, DeleteKeepsTheBaseTraceAndMovesTheCurrentIndex)
{
  Fill(5);
  struct Case {
    int current;
    int deleted;
    int count;
    int currentAfter;
  };
  // Deleting the current trace 3 steps the index back to 2, while deleting trace 1 leaves the
  // number at 3. Index 0, negative indexes and 5, one past the end, delete nothing.
  const Case cases[] = {{3, 3, 4, 2}, {3, 1, 4, 3}, {2, 0, 5, 2}, {2, -1, 5, 2}, {2, -7, 5, 2}, {2, 5, 5, 2}};
  for (const Case& c : cases) {
    TRefList l;
    for (int i = 0; i < 5; ++i)
      l.Add(new TRef());
    l.CurrentIndex = c.current;
    l.Delete(c.deleted);
    EXPECT_EQ(l.Count(), c.count) << c.deleted;
    EXPECT_EQ(l.CurrentIndex, c.currentAfter) << c.deleted;
    // A delete that succeeds rotates the shared table, so the next case needs it restored.
    TraceColorTable = InitialTraceColors;
  }
}

TEST_F(RefListTest, InsertTakesTheFirstFreeColourAndHoldsItsIndex)
{
  Fill(2);  // navy, green
  auto* inserted = new TRef();
  // The index is held to 0, yet the colour does not follow the position: Navy and Green are in
  // use, so the new trace gets Maroon and the others keep theirs.
  ASSERT_TRUE(list.Insert(inserted, -4));
  EXPECT_EQ(list.Items(0), inserted);
  EXPECT_EQ(inserted->Color, Maroon);
  auto* last = new TRef();
  ASSERT_TRUE(list.Insert(last, 99));
  EXPECT_EQ(list.Items(3), last);
  EXPECT_EQ(last->Color, Purple);
}

TEST_F(RefListTest, OwnTracesAndNames)
{
  Fill(3);
  // A copy is skipped in the own numbering, so own trace 1 is item 2.
  list.Items(1)->IsCopy = 1;
  list.Items(0)->FileName = u"C:\\Data\\One.sor";
  list.Items(2)->FileName = u"C:\\Data\\Two.sor";
  EXPECT_EQ(list.OwnCount(), 2);
  EXPECT_EQ(list.GetOwn(1), list.Items(2));
  // An index past the own traces falls back to the first one; an empty list has none to fall back
  // on and throws.
  EXPECT_EQ(list.GetOwn(5), list.Items(0));
  EXPECT_EQ(list.IndexOfFileName("c:\\data\\TWO.SOR"), 2);
  EXPECT_EQ(list.IndexOfFileName("C:\\Data\\Three.sor"), -1);
  TRefList empty;
  EXPECT_THROW(empty.GetOwn(0), vcl::EListError);
}

namespace {

// A trace with thresholds LT 0.2 dB and RT 40 dB and the given events.
struct Event {
  const char* code;
  int loss;         // 0.001 dB
  int reflectance;  // 0.001 dB
};

// Appends to the events the trace already holds and sets TNKE to the new total, so a second call
// on the same block adds events and does not replace them.
void SetEvents(TSorData& data, std::initializer_list<Event> events)
{
  data.FixedParameters->LT = 200;
  // RT is stored positive while reflectances are negative, so the limit an event has to exceed is
  // -40000.
  data.FixedParameters->RT = 40000;
  for (const Event& e : events) {
    auto* record = new TSorBlockKeyEvents1E();
    record->EC = e.code;
    record->ReadLoss = e.loss;
    // EL has 16 bits, so a loss above 32767, or 32.767 dB, would not fit; ReadLoss gets the value
    // unnarrowed.
    record->EL = static_cast<int16_t>(e.loss);
    record->ER = e.reflectance;
    data.KeyEvents->Events.Add(record);
  }
  data.KeyEvents->TNKE = static_cast<int16_t>(data.KeyEvents->Events.Count());
}

}  // namespace

TEST(EventFilter, ThresholdsCodesAndTheMap)
{
  TRef ref;
  SetEvents(*ref.Data, {
                           {"0F9999", 0, 0},         // 0: first, always shown
                           {"0F9999", 200, 0},       // 1: loss = LT: hidden
                           {"0F9999", 201, 0},       // 2: above LT: shown
                           {"1F9999", 100, -40000},  // 3: reflectance = -RT: hidden
                           {"1F9999", 100, -39999},  // 4: stronger: shown
                           {"0D9999", 0, 0},         // 5: 'D' shown
                           {"0O9999", 0, 0},         // 6: 'O' shown
                           {"0F9999", -300, 0},      // 7: a gainer counts as small: hidden
                           {"2E9999", 0, 0},         // 8: end
                       });
  TEventFilter& filter = *ref.GetEventFilter();
  filter.Update();
  EXPECT_EQ(filter.GetCount(), 9);
  // The filter is still off, so the events map to themselves.
  for (int n = 0; n < 9; ++n)
    EXPECT_EQ(filter.GetShownIndex(n), n);

  filter.Enable();
  // Indexed by event, giving the row or -1 when hidden; the array shown below is its inverse.
  // Event 4 is the third one shown, so its entry is 2 and shown[2] is 4. Its loss of 100 is under
  // LT, so its reflectance alone keeps it.
  const int expectedMap[] = {0, -1, 1, -1, 2, 3, 4, -1, 5};
  for (int n = 0; n < 9; ++n)
    EXPECT_EQ(filter.GetShownIndex(n), expectedMap[n]) << n;
  EXPECT_EQ(filter.GetCount(), 6);
  const int shown[] = {0, 2, 4, 5, 6, 8};
  for (int p = 0; p < 6; ++p)
    EXPECT_EQ(filter.GetEventIndex(p), shown[p]);
  EXPECT_EQ(filter.GetEvent(1), ref.Data->KeyEvents->Events.At(2));
  EXPECT_EQ(filter.GetShownIndex(9), -1);
  EXPECT_EQ(filter.GetShownIndex(-1), -1);
  EXPECT_EQ(filter.GetEventIndex(-1), -1);
  EXPECT_EQ(filter.GetEvent(6), nullptr);

  // Neither Enable nor Disable needs an Update after it for the count to be right.
  filter.Disable();
  EXPECT_EQ(filter.GetCount(), 9);
}

TEST(EventFilter, TheFirstEventIsShownBelowBothThresholdsAndNoEventsGiveEmptyLists)
{
  TRef ref;
  SetEvents(*ref.Data, {{"0F9999", 0, 0}, {"0F9999", 0, 0}});
  ref.GetEventFilter()->Enable();
  // The second event is the last one and equals the first, but is hidden: being last does not keep
  // an event without an end code.
  EXPECT_EQ(ref.GetEventFilter()->GetCount(), 1);
  EXPECT_EQ(ref.GetEventFilter()->GetShownIndex(0), 0);

  TRef none;
  // The rule that shows the first event must not make up a row when there is none.
  none.GetEventFilter()->Enable();
  EXPECT_EQ(none.GetEventFilter()->GetCount(), 0);
  EXPECT_EQ(none.GetEventFilter()->GetEventIndex(0), -1);
  EXPECT_EQ(none.GetEventFilter()->GetShownIndex(0), -1);
}

// A measurement replaces a trace's events between two updates of its
// filter: what the filter held before is never handed out (the table
// painted then would read freed records).
TEST(EventFilter, EventsReplacedSinceTheUpdateAreNotHandedOut)
{
  TRef ref;
  SetEvents(*ref.Data, {{"0F9999", 0, 0}, {"1F9999", 500, -30000}, {"2E9999", 0, 0}});
  TEventFilter& filter = *ref.GetEventFilter();
  filter.Update();
  ASSERT_EQ(filter.GetCount(), 3);
  // The old block goes away here while the filter still holds rows built from it.
  ref.Data->KeyEvents = std::make_unique<TSorBlockKeyEvents>();
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(filter.GetEvent(p), nullptr) << p;
  // New records in the old list's place are no more the filter's.
  SetEvents(*ref.Data, {{"0F9999", 0, 0}});
  EXPECT_EQ(filter.GetEvent(1), nullptr);
  // This ties the filter to the new block; after it row 0 gives the new record.
  filter.Update();
  ASSERT_EQ(filter.GetCount(), 1);
  EXPECT_EQ(filter.GetEvent(0), ref.Data->KeyEvents->Events.At(0));
}

TEST(Ref, AssignIntoAStoreCopiesDeeplyAndShowsTheEventsAtOnce)
{
  TRef source(u"C:\\a.sor");
  source.Color = 0x123456;
  source.Description = u"span 7";
  SetEvents(*source.Data, {{"0F9999", 0, 0}, {"1E9999", 500, -20000}});
  TRef store;
  store.Empty = 1;
  store.Hidden = 1;
  // Assign clears Empty, since the store now holds a trace, but leaves Hidden as the store had it.
  // It refreshes the filter too: the count below is right without an Update.
  store.Assign(&source);
  EXPECT_EQ(store.Empty, 0);
  EXPECT_EQ(store.Hidden, 1);
  EXPECT_EQ(store.FileName, u"C:\\a.sor");
  EXPECT_EQ(store.Color, 0x123456u);
  EXPECT_EQ(store.GetEventFilter()->GetCount(), 2);
  // Different record pointers show that the copy does not share the source's events.
  EXPECT_NE(store.Data->KeyEvents->Events.At(0), source.Data->KeyEvents->Events.At(0));
  // Clear resets the colour and the description but keeps the file name.
  store.Clear();
  EXPECT_EQ(store.FileName, u"C:\\a.sor");
  EXPECT_EQ(store.Color, 0u);
  EXPECT_EQ(store.Description, u"");
}

namespace {

// Records each notification in order; a null in Shown means that no trace is shown any more.
struct TTable : TOpenTraces::TListener {
  std::vector<TRef*> Shown;
  std::vector<int> Requested;
  std::vector<bool> TableShown;
  void TraceShown(TRef* trace) override { Shown.push_back(trace); }
  void EventRequested(int e) override { Requested.push_back(e); }
  void TableShownChanged(bool shown) override { TableShown.push_back(shown); }
};

struct TWindow : TShownTraceWindow {
  std::vector<std::pair<int, bool>> Chosen;
  int Edited = 0;
  void SelectEvent(int e, bool moveMarkers) override { Chosen.emplace_back(e, moveMarkers); }
  void MarkModified() override { ++Edited; }
  TTemperatureController* TemperatureController() const override { return nullptr; }
};

}  // namespace

TEST(OpenTraces, EveryShowIsToldAndOnlyTheShownWindowIsForgotten)
{
  TOpenTraces traces;
  TTable table, other;
  traces.Subscribe(&table);
  // A second subscription of the same listener does not count: two shows give it two calls.
  traces.Subscribe(&table);
  traces.Subscribe(&other);
  TRef a, b;
  TWindow first, second;
  traces.ShowTrace(&a, &first);
  // The same trace again: the table rebuilds its rows from the events.
  traces.ShowTrace(&a, &first);
  EXPECT_EQ(table.Shown, (std::vector<TRef*>{&a, &a}));
  EXPECT_EQ(other.Shown.size(), 2u);

  // This window is not the shown one, so nothing changes. Forgetting the shown window drops the
  // trace with it and tells the listeners null.
  traces.ForgetWindow(&second);
  EXPECT_EQ(traces.ShownTrace(), &a);
  traces.ForgetWindow(&first);
  EXPECT_EQ(traces.ShownTrace(), nullptr);
  EXPECT_EQ(traces.ShownWindow(), nullptr);
  EXPECT_EQ(table.Shown.back(), nullptr);

  traces.Unsubscribe(&other);
  traces.ShowTrace(&b, &second);
  // Two shows of a, the null from ForgetWindow and the show of b make four; the other listener
  // left after three.
  EXPECT_EQ(table.Shown.size(), 4u);
  EXPECT_EQ(other.Shown.size(), 3u);

  traces.SetTableShown(false);
  EXPECT_FALSE(traces.TableShown());
  EXPECT_EQ(table.TableShown, (std::vector<bool>{false}));
}

TEST(OpenTraces, ChosenEventsAndEditsReachOnlyTheShownTracesWindow)
{
  TOpenTraces traces;
  TWindow window;
  TRef trace;
  // Nothing shown: nobody hears.
  traces.ChooseEvent(2, true);
  traces.EventsEdited();
  traces.ShowTrace(&trace, &window);
  traces.ChooseEvent(2, true);
  traces.EventsEdited();
  // One entry shows that the choice made before the trace was shown was dropped, not kept for
  // later.
  EXPECT_EQ(window.Chosen, (std::vector<std::pair<int, bool>>{{2, true}}));
  EXPECT_EQ(window.Edited, 1);
  // A window given with no trace is not kept.
  traces.ShowTrace(nullptr, &window);
  traces.ChooseEvent(3, false);
  EXPECT_EQ(window.Chosen.size(), 1u);

  TTable table;
  traces.Subscribe(&table);
  // Requests go to the listeners, not to a window, and need no shown trace: none is shown here.
  traces.RequestEvent(4);
  EXPECT_EQ(table.Requested, (std::vector<int>{4}));
}

TEST(OpenTraces, AListenerThatLeavesWhileToldIsToldNoMore)
{
  TOpenTraces traces;
  struct TLeaving : TOpenTraces::TListener {
    TOpenTraces* Traces = nullptr;
    TOpenTraces::TListener* Other = nullptr;
    void TraceShown(TRef*) override { Traces->Unsubscribe(Other); }
  } leaving;
  TTable later;
  leaving.Traces = &traces;
  leaving.Other = &later;
  // The order matters: the leaving listener is told first and removes the other during the same
  // notification. Walking a plain copy of the list would still call the removed one.
  traces.Subscribe(&leaving);
  traces.Subscribe(&later);
  traces.ShowTrace(nullptr, nullptr);
  EXPECT_TRUE(later.Shown.empty());
}

TEST(OpenTraces, TheSelectedRowIsAnEventOfTheShownTrace)
{
  TOpenTraces traces;
  // A row means nothing without a shown trace, so the event is -1.
  traces.SetSelectedRow(0);
  EXPECT_EQ(traces.SelectedEvent(), -1);
  TRef trace;
  SetEvents(*trace.Data, {{"0F9999", 0, 0}, {"0F9999", 200, 0}, {"0F9999", 201, 0}, {"2E9999", 0, 0}});
  trace.GetEventFilter()->Enable();
  TWindow window;
  traces.ShowTrace(&trace, &window);
  // Row 1 is the third event: the second is below the loss threshold.
  const int expected[] = {0, 2, 3, -1};
  for (int row = 0; row < 4; ++row) {
    traces.SetSelectedRow(row);
    EXPECT_EQ(traces.SelectedEvent(), expected[row]) << row;
  }
  // The filter off, the same row is the second event.
  trace.GetEventFilter()->Disable();
  traces.SetSelectedRow(1);
  EXPECT_EQ(traces.SelectedEvent(), 1);
  traces.SetSelectedRow(-1);
  EXPECT_EQ(traces.SelectedEvent(), -1);
}

TEST(OpenTraces, TheStoresStartEmptyAndGoBeforeTheModules)
{
  TOpenTraces traces;
  for (TRef* store : {traces.Buffer(), traces.Template(), traces.ThermoTemplate()}) {
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Empty, 1);
  }
  // The stores can be released ahead of the object itself, which is destroyed only at the end of
  // the test; from here on their getters return null.
  traces.ReleaseStores();
  EXPECT_EQ(traces.Buffer(), nullptr);
  EXPECT_EQ(traces.ThermoTemplate(), nullptr);
}
