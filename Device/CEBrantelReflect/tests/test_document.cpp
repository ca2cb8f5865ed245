// The document's trace list and observers, over traces made by the fibre
// model and plain empty ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "SyntheticTrace.h"
#include "ToolkitTestSupport.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "devui/Logging.h"
#include "sor/TSorFile.h"
#include "utility/TLogFile.h"

namespace {

// The fibre runs for 3000 + 2000 m inside an acquisition range of 10000 m. The extent test relies
// on that range, and the save test on the wavelength of 1550.
constexpr const char* kLink =
    "link name=doc-5km\n"
    "acquisition wavelength=1550 pulse=100 spacing=1 range=10000 averages=1024 launch=-4 noise=0.002 "
    "bandwidth=50 seed=5\n"
    "front reflectance=-45\nfibre length=3000\nsplice loss=0.2\nfibre length=2000\nend reflectance=-14\n";

// The parse is checked with EXPECT because ASSERT returns void and cannot stand in a function that
// returns a value. Call this only after the fixture's SetUp: a CRef cannot be built without the
// application members.
std::unique_ptr<CRef> FibreRef()
{
  LinkDescription description;
  std::string error;
  EXPECT_TRUE(ParseLinkDescription(kLink, description, error)) << error;
  auto ref = std::make_unique<CRef>();
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 0, *ref->Data);
  return ref;
}

class TraceList : public CoreMachineTest {};

std::vector<bool> Visibility(const CRefList& list)
{
  std::vector<bool> visible;
  for (int i = 0; i < list.GetRefCount(); ++i)
    visible.push_back(list.GetRef(i).IsVisible());
  return visible;
}

// AppendRef takes the pointer by reference and empties it only when it accepts the trace. A
// refused one therefore stays in the local pointer and is destroyed on return.
bool Append(CRefList& list)
{
  auto ref = std::make_unique<CRef>();
  return list.AppendRef(ref);
}

TEST_F(TraceList, TwelveColoursInOrderAndFreedColourLast)
{
  CRefList list;
  // A COLORREF is laid out as 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 is blue.
  const COLORREF expected[] = {0x800000, 0x009600, 0x0000FF, 0xFF00FF, 0xFF0000, 0x808000,
                               0x404080, 0x008000, 0x00C0C0, 0x008080, 0x800080, 0x00E000};
  for (COLORREF colour : expected) {
    ASSERT_TRUE(Append(list));
    EXPECT_EQ(list.GetRef(list.GetRefCount() - 1).colour, colour);
  }
  auto thirteenth = std::make_unique<CRef>();
  EXPECT_FALSE(list.AppendRef(thirteenth));
  EXPECT_TRUE(thirteenth) << "a refused trace stays with the caller";
  EXPECT_EQ(list.GetRefCount(), 12);
  // Freeing index 2 first puts 0x0000FF at the head of the freed colours and 0x800000 behind it.
  // Going from the higher index to the lower keeps index 0 where it was. Ten traces remain, so the
  // next append lands at index 10.
  list.DeleteRef(2);
  list.DeleteRef(0);
  ASSERT_TRUE(Append(list));
  EXPECT_EQ(list.GetRef(10).colour, 0x0000FFu) << "the colour freed first comes back first";
  ASSERT_TRUE(Append(list));
  EXPECT_EQ(list.GetRef(11).colour, 0x800000u);
}

TEST_F(TraceList, FifthVisibleHidesLowestVisible)
{
  CRefList list;
  for (int i = 0; i < 8; ++i) {
    auto ref = std::make_unique<CRef>();
    ASSERT_TRUE(list.AddRef(ref));
  }
  // The traces are shown out of index order so that age and position differ. Showing 6 as the
  // fifth hides 1, the lowest index, although 7 has been visible longest.
  for (int i : {7, 1, 5, 3})
    list.ShowRef(i);
  list.ShowRef(6);
  EXPECT_EQ(Visibility(list), (std::vector<bool>{false, false, false, true, false, true, true, true}));
  // Hiding the active trace hands activity to the lowest visible one.
  list.SetActiveRef(6);
  list.HideRef(6);
  EXPECT_EQ(list.GetActiveIndex(), 3);
  // Traces 3, 5 and 7 are left. Hiding 3 passes activity to 5, hiding 5 passes it to 7, and hiding
  // 7 finds no successor, which is why the index ends at 7.
  for (int i : {3, 5, 7})
    list.HideRef(i);
  EXPECT_FALSE(list.HasVisibleRefs());
  EXPECT_EQ(list.GetActiveIndex(), 7) << "with nothing visible the active index stays";
  EXPECT_EQ(list.GetFirstVisibleRef(), -1);
}

TEST_F(TraceList, DeletesKeepTheActiveTrace)
{
  struct Case {
    int count;
    int active;
    std::vector<int> visible;
    int deleted;
    int activeAfter;
  };
  const Case cases[] = {
      {5, 3, {1, 3}, 1, 2},  // before the active one: same trace, one place down
      {5, 3, {3}, 3, 0},     // the active one: trace 0 becomes active
      {5, 3, {1, 3}, 3, 1},  // hiding it moved activity to trace 1 first
      {5, 0, {0, 2}, 0, 1},  // trace 2 took over and moved down with the list
      {1, 0, {0}, 0, 0},     // the only one
  };
  for (const Case& row : cases) {
    CRefList list;
    for (int i = 0; i < row.count; ++i) {
      auto ref = std::make_unique<CRef>();
      // The group number serves as an identity tag here, since indexes shift when a trace is
      // deleted.
      ref->groupId = i;
      ASSERT_TRUE(list.AddRef(ref));
    }
    for (int i : row.visible)
      list.ShowRef(i);
    list.SetActiveRef(row.active);
    const int32_t activeGroup = list.GetActiveRef().groupId;
    list.DeleteRef(row.deleted);
    EXPECT_EQ(list.GetRefCount(), row.count - 1);
    EXPECT_EQ(list.GetActiveIndex(), row.activeAfter) << row.deleted;
    if (row.deleted != row.active) {
      EXPECT_EQ(list.GetActiveRef().groupId, activeGroup);
    }
    // In the second row trace 0 was never shown, yet it becomes active, so the deletion has to
    // make it visible as well. The last row leaves an empty list, where there is no active trace
    // to ask for.
    if (list.GetRefCount() > 0) {
      EXPECT_TRUE(list.GetActiveRef().IsVisible());
    }
  }
}

TEST_F(TraceList, ExtentOfFibreTraces)
{
  CRefList list;
  EXPECT_EQ(list.GetExtent().xEnd, 1);
  auto first = FibreRef();
  // The reference is taken before AppendRef empties the pointer. It stays usable as long as the
  // list keeps the trace.
  TSorData& data = *first->Data;
  ASSERT_TRUE(list.AppendRef(first));
  const RefListExtent extent = list.GetExtent();
  EXPECT_EQ(extent.xBegin, 0);
  // The acquisition's range (10 km) within one point.
  EXPECT_NEAR(extent.xEnd, 1000000, 200);
  EXPECT_EQ(extent.yTop, 0);
  EXPECT_LT(extent.yBottom, 0);
  // Each level is cut to an integer before the subtraction, and the order matters: -40000.6 and
  // -10000.9 give -40000 + 10000 = -30000, while cutting the difference of -29999.7 would give
  // -29999.
  EXPECT_EQ(extent.yBottom,
            static_cast<int32_t>(data.LowestLevel * 1000) - static_cast<int32_t>(data.HighestLevel * 1000));
  EXPECT_DOUBLE_EQ(list.GetRef(0).levelOffset, data.HighestLevel * 1000);
  // No visible trace: the extent stays as it was.
  list.HideRef(0);
  EXPECT_EQ(list.GetExtent().xEnd, extent.xEnd);
  // A damaged trace's levels stop at the ends of the range.
  auto damaged = FibreRef();
  // Times 1000 this is -1e15, far below the int32 minimum of about -2.1e9, so a plain cast would
  // be undefined.
  damaged->Data->LowestLevel = -1e12;
  ASSERT_TRUE(list.AppendRef(damaged));
  EXPECT_EQ(list.GetExtent().yBottom, INT32_MIN);
}

class DocumentFiles : public CoreMachineTest {
protected:
  void SetUp() override
  {
    CoreMachineTest::SetUp();
    machine_->Write("Hard Disk/Data/.keep", "");
    log_ = std::make_unique<TLogFile>("\\Hard Disk\\reflect.log", true, 0);
    LogFile = log_.get();
  }
  void TearDown() override
  {
    // The global holds a bare pointer, so it is cleared before the log object goes.
    LogFile = nullptr;
    log_.reset();
    CoreMachineTest::TearDown();
  }
  std::unique_ptr<TLogFile> log_;
};

TEST_F(DocumentFiles, SaveAndLoadTraces)
{
  auto ref = FibreRef();
  ASSERT_TRUE(ref->SaveToDisk(u"\\Hard Disk\\Data\\01_Изм_1550.sor"));
  CRef back;
  ASSERT_TRUE(back.LoadFromDisk(u"\\Hard Disk\\Data\\01_Изм_1550.sor"));
  EXPECT_EQ(back.GetWavelength(), 1550);
  EXPECT_EQ(back.GetName(), CString(u"01_Изм_1550"));
  EXPECT_EQ(back.Data->FixedParameters->GetPointsCount(), ref->Data->FixedParameters->GetPointsCount());
  // A file with the wrong content and a file that does not exist both have to come back as false,
  // not as a fatal error.
  machine_->Write("Hard Disk/Data/broken.sor", "not a trace");
  CRef broken;
  EXPECT_FALSE(broken.LoadFromDisk(u"\\Hard Disk\\Data\\broken.sor"));
  EXPECT_FALSE(broken.LoadFromDisk(u"\\Hard Disk\\Data\\missing.sor"));
  EXPECT_EQ(CRef().GetName(), CString());
}

// Each trace hands out the view that "HidePassedEvents" selects.
TEST_F(DocumentFiles, TraceGivesTheSelectedEventsView)
{
  auto ref = FibreRef();
  EXPECT_EQ(&ref->GetEventsView(), &ref->GetEventsView());
  CEventsView* complete = &ref->GetEventsView();
  // The flag changes after the trace has already handed out a view, so the choice must be made at
  // each call and not once at construction.
  appConfig_->SetHidePassedEvents(true);
  EXPECT_NE(&ref->GetEventsView(), complete);
  EXPECT_EQ(ref->GetEventsView().GetEventsNum(), 0) << "the fibre model gives no key events before analysis";
  // This comes last because no further trace can be built in the test once the application members
  // are gone.
  SetApplicationMembers(nullptr, nullptr);
  ExpectFatal([] { CRef ref; });
}

class CountingObserver : public CDocumentObserver {
public:
  void OnDocumentChanged(CCEMorvikReflectDoc&, int32_t change) override { changes.push_back(change); }
  std::vector<int32_t> changes;
};

class Document : public CoreMachineTest {};

TEST_F(Document, ObserversAndFlags)
{
  CCEMorvikReflectDoc document;
  EXPECT_TRUE(document.redrawAll);
  EXPECT_FALSE(document.measuring);
  EXPECT_EQ(document.storedRegime, 1);
  CountingObserver twice, once;
  // An observer registered twice is told twice per change, and one RemoveObserver call drops both
  // registrations: its list stays at two entries after the second notification.
  document.AddObserver(&twice);
  document.AddObserver(&once);
  document.AddObserver(&twice);
  document.NotifyObservers(DocChangeEvents);
  EXPECT_EQ(twice.changes, (std::vector<int32_t>{10, 10}));
  EXPECT_EQ(once.changes, (std::vector<int32_t>{10}));
  document.RemoveObserver(&twice);
  document.NotifyObservers(DocChangeTraceDeleted);
  EXPECT_EQ(twice.changes.size(), 2u);
  EXPECT_EQ(once.changes.back(), 14);
  const auto failure = ExpectFatal([&] { document.AddObserver(nullptr); });
  EXPECT_EQ(failure.expression, "observer && \"Observer shouldn't be null\"");
}

// Measured groups and opened files never share a number, however many runs.
TEST_F(Document, GroupNumbersOfMeasuredAndOpenedTracesStayApart)
{
  // The counters are static, so these exact first numbers hold only while nothing else in the same
  // process has taken one before.
  const int32_t firstOpened = CCEMorvikReflectDoc::TakeOpenedGroupNumber();
  EXPECT_EQ(firstOpened, 10001);
  EXPECT_EQ(CCEMorvikReflectDoc::TakeMeasuredGroupNumber(), 5001);
  std::vector<int32_t> opened{firstOpened};
  for (int i = 0; i < 20; ++i)
    opened.push_back(CCEMorvikReflectDoc::TakeOpenedGroupNumber());
  int32_t last = 5001;
  // Counting up by one from 5002, the numbers would reach 10001 after 4999 runs. With 6000 runs
  // the loop has to cross the opened range, and the later numbers must then lie above 1000000000.
  for (int run = 0; run < 6000; ++run) {
    const int32_t measured = CCEMorvikReflectDoc::TakeMeasuredGroupNumber();
    EXPECT_GT(measured, last);
    last = measured;
    for (int32_t number : opened)
      ASSERT_NE(measured, number);
    ASSERT_TRUE(measured < 10001 || measured > 1000000000) << measured;
  }
}

}  // namespace
