// The events views over traces of the fibre model: the complete view's
// edits, the failed view's selection, the key-event record's limits and
// the recalculation of every event.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "CoreTestSupport.h"
#include "SyntheticTrace.h"
#include "ToolkitTestSupport.h"
#include "analysis/TAutoAnalyzer.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/EventRecalculate.h"
#include "appcore/EventsViewFactory.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "devui/AppConfig.h"
#include "sor/TSorData.h"

namespace {

// The events lie at 0, 2, 4, 6 and 8 km: front, splice 0.3, connector 0.6, splice 0.05 and end.
// Only the 0.05 splice is meant to stay under the loss limit of 0.2 used below.
constexpr const char* kLink =
    "link name=events-8km\n"
    "acquisition wavelength=1550 pulse=100 spacing=1 range=12000 averages=4096 launch=-4 noise=0.001 "
    "bandwidth=50 seed=9\n"
    "file loss-threshold=0.050\n"
    "front reflectance=-45\nfibre length=2000\nsplice loss=0.3\nfibre length=2000\n"
    "connector loss=0.6 reflectance=-40\nfibre length=2000\nsplice loss=0.05\nfibre length=2000\n"
    "end reflectance=-14\n";

// The fibre model supplies no key events, so the table the tests work on comes from the analyser.
// The level range is computed before it runs.
std::unique_ptr<TSorData> AnalysedFibreTrace()
{
  LinkDescription description;
  std::string error;
  EXPECT_TRUE(ParseLinkDescription(kLink, description, error)) << error;
  auto data = std::make_unique<TSorData>();
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 0, *data);
  data->ComputeLevelRange();
  TAutoAnalyzer analyzer;
  analyzer.AnalyseTrace(data.get(), nullptr);
  return data;
}

class EventsViews : public CoreMachineTest {
protected:
  void SetUp() override
  {
    CoreMachineTest::SetUp();
    // The configuration is built on the store, so the store comes first here and goes last in
    // TearDown.
    store_.emplace(u"Software\\ZRV");
    config_.emplace(*store_);
    data_ = AnalysedFibreTrace();
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a missing
    // event table.
    ASSERT_TRUE(data_->KeyEvents);
    ASSERT_GE(data_->KeyEvents->TNKE, 4) << "the analysis should find the link's events";
  }
  void TearDown() override
  {
    config_.reset();
    store_.reset();
    CoreMachineTest::TearDown();
  }
  void ReadSets(const std::string& text)
  {
    machine_->Write("pf.ini", text);
    ASSERT_TRUE(sets_.ReadFromDisk(u"\\pf.ini"));
  }

  std::optional<CAppConfig> store_;
  std::optional<CCEMorvikReflectConfig> config_;
  PassFailThresholdsContainer sets_;
  std::unique_ptr<TSorData> data_;
};

TEST_F(EventsViews, HidePassedEventsSelectsTheView)
{
  // The attenuation limit is keyed by wavelength and has to match the link's 1550.
  ReadSets("[default]\nloss=0.2\nreflectance=-60\nattenuation_1550=5\n");
  CEventsViewFactory factory(*data_, *config_, sets_);
  const int total = data_->KeyEvents->TNKE;
  EXPECT_EQ(factory.GetEventsView().GetEventsNum(), total);
  config_->SetHidePassedEvents(true);
  // The same factory object now answers with the other view, so it reads the setting at each call.
  CEventsView& failed = factory.GetEventsView();
  // The splice of 0.05 dB passes; first, last and the rest fail or are shown anyway.
  EXPECT_LT(failed.GetEventsNum(), total);
  EXPECT_GE(failed.GetEventsNum(), 2);
  EXPECT_EQ(failed.ViewToDataIndex(0), 0);
  EXPECT_EQ(failed.ViewToDataIndex(failed.GetEventsNum() - 1), total - 1);
  EXPECT_TRUE(failed.IsTerminalEvent(failed.GetEventsNum() - 1));
  // The loop leaves out the first and last rows because those are shown whatever their values are.
  // Each inner row must break at least one limit and map to a data index and back without loss.
  for (int view = 1; view + 1 < failed.GetEventsNum(); ++view) {
    const KeyEventRecord e = failed.GetEvent(view);
    EXPECT_TRUE(e.loss > 0.2 || e.reflectance > -60 || e.attenuation > 5) << view;
    EXPECT_EQ(failed.DataToViewIndex(failed.ViewToDataIndex(view)), view);
  }
  const auto failure = ExpectFatal([&] { failed.DeleteEvent(0); });
  EXPECT_EQ(failure.expression, "Trying to modify events through read-only view");
  ExpectFatal([&] { failed.AddEvent(KeyEventRecord{}); });

  // No set of the active name: nothing fails.
  config_->SetPassFailThresholdsName(u"none");
  EXPECT_EQ(factory.GetEventsView().GetEventsNum(), 2);
}

TEST_F(EventsViews, FailedViewOfShortTables)
{
  ReadSets("[default]\nloss=0\nreflectance=-90\nattenuation_1550=0\n");
  config_->SetHidePassedEvents(true);
  // Deleting index 1 again and again leaves the first and last events. TNKE is a separate count
  // and has to be lowered by hand with each deletion.
  while (data_->KeyEvents->TNKE > 2) {
    data_->KeyEvents->Events.Delete(1);
    --data_->KeyEvents->TNKE;
  }
  CEventsViewFactory factory(*data_, *config_, sets_);
  EXPECT_EQ(factory.GetEventsView().GetEventsNum(), 2);
  data_->KeyEvents->Events.Delete(1);
  data_->KeyEvents->TNKE = 1;
  // The one event is both first and last, and must be listed once, not twice.
  EXPECT_EQ(factory.GetEventsView().GetEventsNum(), 1);
  data_->KeyEvents->Events.Delete(0);
  data_->KeyEvents->TNKE = 0;
  EXPECT_EQ(factory.GetEventsView().GetEventsNum(), 0);
}

TEST_F(EventsViews, DeletesKeepFirstAndEndEvents)
{
  COriginalEventsView view(*data_);
  const int total = view.GetEventsNum();
  // Deleting either end is ignored without an error, unlike an edit through the failed view, which
  // is fatal.
  view.DeleteEvent(0);
  view.DeleteEvent(total - 1);
  EXPECT_EQ(view.GetEventsNum(), total);
  const double endPosition = view.GetEvent(total - 1).position;
  // The stored attenuation is wiped so that a value near 0.2 after the deletion can only come from
  // a new calculation.
  data_->KeyEvents->Events.At(total - 1)->ACI = 0;
  view.DeleteEvent(total - 2);
  ASSERT_EQ(view.GetEventsNum(), total - 1);
  EXPECT_DOUBLE_EQ(view.GetEvent(total - 2).position, endPosition) << "the end event took the freed index";
  EXPECT_TRUE(view.IsTerminalEvent(total - 2));
  // Its attenuation comes again from its own, now longer, left section (0.2 dB/km of fibre).
  EXPECT_NEAR(view.GetEvent(total - 2).attenuation, 0.2, 0.08);
  ExpectFatal([&] { view.GetEvent(total); });
}

TEST_F(EventsViews, KeyEventRecordLimits)
{
  TSorBlockKeyEvents1E event;
  KeyEventRecord record;
  record.position = 3.0;
  record.code = "0F9999";
  record.technique = "2P";
  record.comment = " ";
  // A loss of 40.0 is stored in thousandths as 40000. That is too much for EL, which stops at
  // 32767, while ReadLoss keeps it whole. Reading back gives 40.0 and not 32.767, so the reader
  // takes ReadLoss.
  record.loss = 40.0;
  record.attenuation = -999;  // far below what 16 bits hold
  record.reflectance = -1e9;
  WriteKeyEventRecord(*data_, record, event);
  EXPECT_EQ(event.ReadLoss, 40000);
  EXPECT_EQ(event.EL, 32767);
  EXPECT_EQ(event.ACI, -32768);
  EXPECT_EQ(event.ER, INT32_MIN);
  record.position = 1e12;  // a damaged trace's distance
  WriteKeyEventRecord(*data_, record, event);
  EXPECT_EQ(event.EPT, INT32_MAX);
  // The record is written again with a sane position, because the previous write left EPT at its
  // upper limit.
  record.position = 3.0;
  WriteKeyEventRecord(*data_, record, event);
  const KeyEventRecord back = ReadKeyEventRecord(*data_, event);
  EXPECT_NEAR(back.position, 3.0, 1e-4);
  EXPECT_DOUBLE_EQ(back.loss, 40.0);
}

TEST_F(EventsViews, RecalculationKeepsPositionsAndMarkers)
{
  TSorBlockKeyEvents empty;
  EXPECT_EQ(RefEventRecalculate(data_.get(), &empty), 0);
  TSorBlockKeyEvents& events = *data_->KeyEvents;
  // The position and five markers of each event are kept for comparison, while ER is set to zero
  // so that a fresh result can be told from an old one.
  std::vector<std::array<int32_t, 6>> before;
  for (int i = 0; i < events.TNKE; ++i) {
    const auto* e = events.Events.At(i);
    before.push_back({e->EPT, e->ML0, e->ML1, e->ML2, e->ML3, e->ML4});
    events.Events.At(i)->ER = 0;
  }
  EXPECT_EQ(RefEventRecalculate(data_.get(), &events), 0);
  for (int i = 0; i < events.TNKE; ++i) {
    const auto* e = events.Events.At(i);
    EXPECT_EQ((std::array<int32_t, 6>{e->EPT, e->ML0, e->ML1, e->ML2, e->ML3, e->ML4}), before[i]);
  }
  EXPECT_NE(events.Events.At(events.TNKE - 1)->ER, 0) << "the end reflection was computed again";
}

TEST_F(EventsViews, CalculatedEventBetweenMarkers)
{
  COriginalEventsView view(*data_);
  const int total = view.GetEventsNum();
  // An existing event serves as a template. The new position of 7.0 lies in plain fibre between
  // the 6 km splice and the 8 km end, with a window of 6.5 to 7.5 around it.
  KeyEventRecord record = view.GetEvent(1);
  record.position = 7.0;
  record.code = "0F9999";
  const int index = view.AddCalculatedEvent(record, 6.5, 7.5);
  ASSERT_GE(index, 0);
  EXPECT_EQ(view.GetEventsNum(), total + 1);
  const KeyEventRecord added = view.GetEvent(index);
  EXPECT_NEAR(added.position, 7.0, 1e-3);
  // ML[1] sits on the event itself and ML[0] to its left, no further out than the window's start.
  // The tolerance of 1e-3 allows for rounding to stored units.
  EXPECT_NEAR(added.ML[1], 7.0, 1e-3);
  EXPECT_LE(added.ML[0], 7.0);
  EXPECT_GE(added.ML[0], 6.5 - 1e-3);
  // The neighbours' sections end where the new event's begin.
  const TSorBlockKeyEvents1E& prev = *data_->KeyEvents->Events.At(index - 1);
  const TSorBlockKeyEvents1E& added1E = *data_->KeyEvents->Events.At(index);
  EXPECT_LE(prev.ML3, added1E.EPT);

  KeyEventRecord outside = record;
  // 500 km is far past the 12 km range, so the event is refused with -1 instead of being moved to
  // the nearest valid place.
  outside.position = 500.0;
  EXPECT_EQ(view.AddEvent(outside), -1);
}

}  // namespace
