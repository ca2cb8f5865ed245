// The trace window's commands in the test process: the enabling table by
// tag, regimes, zoom, the lowest-level toggle, pasting and deleting traces,
// templates, embedded traces, event marks, the event table and its
// selection, the trace pages, the thresholds, shift and statistics forms.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "Opentraces/ChildCommand.h"
#include "Opentraces/TEventFilter.h"
#include "Opentraces/TOpenTraces.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Ribbonpagehandler/TTracePages.h"
#include "Sd_avr/TfrmAVR.h"
#include "Sd_child/TfrmChild.h"
#include "Sd_evtbl/TfrmEventsTable.h"
#include "Sd_main/MainActionTable.h"
#include "Sd_main/TfrmMain.h"
#include "Sd_shift/TfrmRefShift.h"
#include "Sd_th/TfrmTH.h"
#include "Vcl_util/LumivexGlobals.h"
#include "WindowsFixture.h"
#include "analysis/EventTable.h"
#include "analysis/TAutoAnalyzer.h"
#include "sor/SorDistance.h"
#include "sor/TEmbData1E.h"
#include "sor/TLenUnit.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockEmbData.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockSupplierParameters.h"
#include "sor/TSorBlockZRVEvents.h"
#include "standin/MessageBoxScript.h"
#include "vcl/Clipbrd.h"
#include "vcl/TApplication.h"
#include "win/SharedFolder.h"

using namespace vcl;
using win::user::MessageBoxScript;

namespace {

std::string Str(const UnicodeString& text) { return AnsiString(text).c_str(); }

class TraceCommands : public WindowsTest {
protected:
  void SetUp() override
  {
    WindowsTest::SetUp();
    MessageBoxScript::Reset();
  }
  void TearDown() override
  {
    for (int i = main != nullptr ? main->MDIChildCount() - 1 : -1; i >= 0; --i)
      if (auto* child = dynamic_cast<TfrmChild*>(main->MDIChildren(i))) {
        child->SetModified(false);
        child->Close();
      }
    PumpMessages();
    delete main;
    main = nullptr;
    MessageBoxScript::Reset();
    WindowsTest::TearDown();
  }
  // An analysed trace file under the program folder.
  static void WriteAnalysed(const std::u16string& path, const std::string& link = "short-1310-clean.link",
                            const char* kind = "RL", const std::vector<double>& extraKm = {})
  {
    TSorData data;
    MakeTrace(data, link);
    data.ZRVParameters->TYP = kind;
    TAutoAnalyzer().AnalyseWithTraceThresholds(&data);
    for (double km : extraKm) {
      auto* e = new TSorBlockKeyEvents1E();
      e->EPT = static_cast<int32_t>(data.DistanceToTime(km));
      e->ML0 = static_cast<int32_t>(data.DistanceToTime(km - 0.1));
      e->ML1 = static_cast<int32_t>(data.DistanceToTime(km - 0.01));
      e->ML2 = static_cast<int32_t>(data.DistanceToTime(km + 0.01));
      e->ML3 = static_cast<int32_t>(data.DistanceToTime(km + 0.1));
      e->EC = "0F9999";
      if (InsertKeyEvent(data, e) < 0)
        delete e;
    }
    TSorFile out("wb", path.c_str());
    data.Write(out);
  }
  // A temperature trace: 20 deg C along the fibre, 60 deg C from 0.9 to
  // 1.1 km.
  static void MakeHotTrace(TSorData& data)
  {
    MakeTrace(data);
    data.ZRVParameters->TYP = "TC";
    data.ZRVParameters->SetTemperatureTraceFlag(true);
    TSorBlockDataPoints1SF& points = *data.DataPoints->FirstGroup();
    points.SF = 10000;
    for (int32_t i = 0; i < points.Count(); ++i) {
      const double km = data.PointToDistance(i);
      // 20 deg C with a 60 deg C zone, each point the level -T in
      // hundredths as a signed 16-bit value.
      const int16_t hundredths = km >= 0.9 && km <= 1.1 ? -6000 : -2000;
      points.Points[static_cast<size_t>(i)] = static_cast<uint16_t>(hundredths);
    }
  }
  static void WriteData(TSorData& data, const char16_t* path)
  {
    TSorFile out("wb", path);
    data.Write(out);
    ASSERT_EQ(out.GetStatus(), 0);
  }
  TfrmChild* Open(const std::u16string& path)
  {
    if (main == nullptr) {
      // The first activation's question about the file associations is answered No.
      Write("etc_gui/ref_user.ini", WithoutConnectionAtStart("[DontShowMeThisDialogAgain]\nRegisterAssociations=7\n"));
      main = new TfrmMain(Application);
      main->Show();
      main->FileOpenTimer->SetEnabled(false);
      PumpMessages();
      main->FileOpenTimer->SetEnabled(false);
    }
    main->OpenTraceFile(UnicodeString(path.c_str()), 0);
    PumpMessages();
    return main->ActiveChild();
  }
  TCustomAction* Action(int tag) const
  {
    for (int i = 0; i < main->Actions()->ActionCount(); ++i)
      if (auto* a = dynamic_cast<TCustomAction*>(main->Actions()->Actions(i)); a != nullptr && a->Tag == tag)
        return a;
    return nullptr;
  }
  bool Enabled(TfrmChild* child, int tag)
  {
    TAction probe(nullptr);
    probe.Tag = tag;
    probe.SetEnabled(true);
    child->ChildActionUpdate(&probe);
    return probe.Enabled();
  }
  bool Checked(TfrmChild* child, int tag)
  {
    TAction probe(nullptr);
    probe.Tag = tag;
    child->ChildActionUpdate(&probe);
    return probe.Checked();
  }
  void Run(TfrmChild* child, int tag)
  {
    TAction probe(nullptr);
    probe.Tag = tag;
    child->ChildActionExecute(&probe);
  }
  static TSorData& Data(TfrmChild* child, int i = 0) { return *child->RefList()->Items(i)->Data; }
  static int32_t TimeOf(const TSorData& d, long position)
  {
    const double k = SorDistance::LightKmPerS / (d.FixedParameters->GI * 0.00001) * 1e-10;
    return static_cast<int32_t>(std::trunc(position * 1e-5 / k + d.GeneralParameters->UO));
  }
  static void Marker(TfrmChild* child, int i, double km)
  {
    child->RefBox->MarkersBox->GetMarker(i)->SetPosition(static_cast<long>(km * 100000));
  }
  TfrmMain* main = nullptr;
};

TEST_F(TraceCommands, EnablingByTagAlone)
{
  WriteAnalysed(u"C:\\Lumivex\\share\\a.sor");
  WriteAnalysed(u"C:\\Lumivex\\share\\t.sor", "short-1310-clean.link", "TC");
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(child, nullptr);
  struct Row {
    int Tag;
    bool Normal, Measuring, Thermo;
  };
  // Group A keeps its rule while a measurement runs, B and C are off.
  const Row rows[] = {
      {102, true, false, true},   {103, true, false, true},   {104, false, false, false}, {401, true, true, true},
      {404, true, true, false},   {407, true, false, true},   {408, true, false, true},   {409, false, false, false},
      {410, true, false, false},  {411, true, false, true},   {413, true, false, false},  {414, true, false, true},
      {420, true, true, false},   {424, true, true, false},   {428, true, true, true},    {431, true, true, true},
      {501, true, false, true},   {502, false, false, false}, {503, false, false, false}, {504, true, false, true},
      {505, false, false, false}, {506, false, false, false}, {508, true, true, true},    {513, false, false, false},
      {601, true, true, true},    {604, false, false, false}, {611, false, false, false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Enabled(child, row.Tag), row.Normal) << row.Tag;
  Data(child).AveragingOverride = 1;
  for (const Row& row : rows)
    EXPECT_EQ(Enabled(child, row.Tag), row.Measuring) << row.Tag << " measuring";
  Data(child).AveragingOverride = 0;
  TfrmChild* thermo = Open(u"C:\\Lumivex\\share\\t.sor");
  ASSERT_TRUE(thermo->IsTemperatureMode());
  for (const Row& row : rows)
    EXPECT_EQ(Enabled(thermo, row.Tag), row.Thermo) << row.Tag << " thermo";

  // A window without traces disables everything.
  auto* empty = new TfrmChild(Application, rgNone);
  EXPECT_FALSE(Enabled(empty, 401));
  EXPECT_FALSE(Enabled(empty, 611));
  delete empty;

  // A "TC" buffer pastes only into a temperature window, and the other way
  // round; a full list takes nothing.
  Run(thermo, 501);
  EXPECT_TRUE(Enabled(thermo, 502));
  EXPECT_FALSE(Enabled(child, 502));
  Run(child, 501);
  EXPECT_TRUE(Enabled(child, 502));
  EXPECT_FALSE(Enabled(thermo, 502));
  for (int i = 0; i < 7; ++i)
    Run(child, 502);
  EXPECT_EQ(child->GetRefCount(), 8);
  EXPECT_FALSE(Enabled(child, 502));
  // The buffer's name shows in the window's bottom panel.
  EXPECT_EQ(Str(child->lblRefBufferName->Caption()), "a.sor");
}

// A forwarded action whose command the window does not know would stay off
// without a word.
TEST(TraceCommandTable, EveryForwardedActionIsACommandOfTheTraceWindow)
{
  int forwarded = 0;
  for (int i = 0; i < MainActionCount; ++i) {
    const MainActionDef& def = MainActionTable[i];
    if (def.Handler != TActionHandler::ChildProxy && def.Handler != TActionHandler::ChildProxyExecuteOnly)
      continue;
    ++forwarded;
    // Saving as a metafile has no command: its action stays off.
    EXPECT_EQ(TfrmChild::HasCommand(def.Tag), def.Tag != ccFileSaveEmf) << def.Name;
  }
  EXPECT_EQ(forwarded, 54);
  EXPECT_FALSE(TfrmChild::HasCommand(ccZoomLast));
  EXPECT_FALSE(TfrmChild::HasCommand(0));
}

TEST_F(TraceCommands, RegimesZoomAndTheLowestLevelToggle)
{
  WriteAnalysed(u"C:\\Lumivex\\share\\a.sor");
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(child, nullptr);
  const struct {
    int Tag;
    TRefRegime Regime;
  } regimes[] = {{401, rgLength},     {402, rgApprox}, {403, rgDamping},
                 {404, rgReflection}, {413, rgORL},    {421, rgDeadZone}};
  for (const auto& r : regimes) {
    Run(child, r.Tag);
    EXPECT_EQ(child->RefBox->GetRegime(), r.Regime) << r.Tag;
  }
  Run(child, 401);
  EXPECT_TRUE(Checked(child, 401));
  EXPECT_FALSE(Checked(child, 402));

  // Zoom In stays offered while a small step is possible.
  EXPECT_TRUE(Enabled(child, 601));
  for (int i = 0; i < 40 && Enabled(child, 601); ++i)
    Run(child, 601);
  EXPECT_FALSE(child->RefBox->CanDoZoom(zcInSmall, zcNone));
  EXPECT_TRUE(Enabled(child, 605));
  Run(child, 611);
  EXPECT_FALSE(Enabled(child, 611));

  TSorData& base = Data(child);
  const double computed = base.LowestLevel;
  Run(child, 424);
  EXPECT_DOUBLE_EQ(base.LowestLevel, -65.535);
  Run(child, 424);
  EXPECT_DOUBLE_EQ(base.LowestLevel, computed);

  Run(child, 431);
  EXPECT_EQ(child->ApproxMode(), 12);
  EXPECT_TRUE(Checked(child, 431));
  Run(child, 431);
  EXPECT_EQ(child->ApproxMode(), 0);

  // Either filter takes a present filtering off again (mode 0).
  const bool filtered = Checked(child, 414);
  Run(child, 414);
  EXPECT_NE(Checked(child, 414), filtered);
  Run(child, 428);
  EXPECT_EQ(Checked(child, 414), filtered);
  Run(child, filtered ? 414 : 428);
  EXPECT_FALSE(Checked(child, 414));
}

TEST_F(TraceCommands, PastingDeletingAndTemplates)
{
  WriteAnalysed(u"C:\\Lumivex\\share\\a.sor");
  WriteAnalysed(u"C:\\Lumivex\\share\\b.sor", "close-events-1550.link");
  TfrmChild* a = Open(u"C:\\Lumivex\\share\\a.sor");
  Run(a, 501);
  // Into a window whose only trace is empty, the buffer replaces it.
  main->FileCreate();
  PumpMessages();
  TfrmChild* fresh = main->ActiveChild();
  ASSERT_NE(fresh, a);
  Run(fresh, 502);
  ASSERT_EQ(fresh->GetRefCount(), 1);
  EXPECT_EQ(Str(fresh->RefList()->Items(0)->FileName), "C:\\Lumivex\\share\\a.sor");
  EXPECT_EQ(fresh->RefList()->Items(0)->IsCopy, 1);
  EXPECT_TRUE(fresh->IsModified());

  // Pasted twice, two copies; each can go, the base trace cannot.
  Run(a, 502);
  Run(a, 502);
  ASSERT_EQ(a->GetRefCount(), 3);
  EXPECT_FALSE(a->IsModified());
  a->RefList()->CurrentIndex = 2;
  EXPECT_TRUE(Enabled(a, 503));
  Run(a, 503);
  EXPECT_EQ(a->GetRefCount(), 2);
  a->RefList()->CurrentIndex = 0;
  EXPECT_FALSE(Enabled(a, 503));
  Run(a, 503);
  EXPECT_EQ(a->GetRefCount(), 2);

  // A template's events and, with CopyDescript, its description.
  TfrmChild* b = Open(u"C:\\Lumivex\\share\\b.sor");
  Data(b).GeneralParameters->CID = "Cable 7";
  Run(b, 504);
  Enabled(b, 504);
  EXPECT_EQ(Str(b->lblRefTemplateName->Caption()), "b.sor");
  main->Preferences().CopyDescript = 1;
  a->RefList()->CurrentIndex = 0;
  a->SetModified(false);
  Run(a, 505);
  EXPECT_TRUE(a->IsModified());
  EXPECT_STREQ(Data(a).GeneralParameters->CID.c_str(), "Cable 7");
  EXPECT_GE(Data(a).KeyEvents->Events.Count(), 2);
  Run(a, 506);
  EXPECT_FALSE(Enabled(a, 505));
  Run(a, 504);
  EXPECT_TRUE(Enabled(a, 505));
}

TEST_F(TraceCommands, EmbeddedTracesAreSeparatedUnderTheirKindsName)
{
  for (const char* kind : {"AS", "RL"}) {
    TSorData outer, inner;
    MakeTrace(outer);
    MakeTrace(inner);
    TAutoAnalyzer().AnalyseWithTraceThresholds(&inner);
    inner.ZRVParameters->TYP = kind;
    outer.EmbData = std::make_unique<TSorBlockEmbData>();
    auto* item = new TEmbData1E();
    item->SetDescription("sor");
    item->SetNestedTrace(&inner);
    outer.EmbData->Add(item);
    const std::u16string path = std::u16string(u"C:\\Lumivex\\share\\m") + (kind[0] == 'A' ? u"1" : u"2") + u".sor";
    TSorFile out("wb", path.c_str());
    outer.Write(out);
    out.Close();
    TfrmChild* child = Open(path);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(Enabled(child, 513)) << kind;
    Run(child, 513);
    ASSERT_EQ(child->GetRefCount(), 2);
    const UnicodeString expected =
        kind[0] == 'A' ? u"C:\\Lumivex\\share\\m1_AS.sor" : u"C:\\Lumivex\\share\\m2_emb.sor";
    EXPECT_EQ(Str(child->RefList()->Items(1)->FileName), Str(expected));
    EXPECT_EQ(child->RefList()->Items(1)->IsCopy, 1);
    // With the delete flag the item is gone from the source trace.
    EXPECT_EQ(Data(child).EmbData->FindItem("SOR"), nullptr);
    EXPECT_FALSE(Enabled(child, 513));
  }
}

TEST_F(TraceCommands, InsertAndDeleteMarksByRegime)
{
  WriteAnalysed(u"C:\\Lumivex\\share\\a.sor");
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(child, nullptr);
  TSorData& d = Data(child);
  const int before = d.KeyEvents->Events.Count();
  ASSERT_GE(before, 3);

  // Splice loss: a key event at marker 2, times truncated.
  Run(child, 403);
  long p2 = 101234;
  const double k = SorDistance::LightKmPerS / (d.FixedParameters->GI * 0.00001) * 1e-10;
  while (std::fmod(p2 * 1e-5 / k + d.GeneralParameters->UO, 1.0) < 0.5)
    ++p2;  // a time with a fraction above one half
  Marker(child, 4, 1.2);
  Marker(child, 3, 1.1);
  child->RefBox->MarkersBox->GetMarker(2)->SetPosition(p2);
  Marker(child, 1, 0.9);
  Marker(child, 0, 0.8);
  child->SetModified(false);
  Run(child, 407);
  ASSERT_EQ(d.KeyEvents->Events.Count(), before + 1);
  bool found = false;
  for (int i = 0; i < d.KeyEvents->Events.Count(); ++i)
    if (d.KeyEvents->Events.At(i)->EPT == TimeOf(d, p2)) {
      found = true;
      EXPECT_EQ(d.KeyEvents->Events.At(i)->EN, i + 1);
    }
  EXPECT_TRUE(found);
  EXPECT_TRUE(child->IsModified());

  // LSA: a maker event between markers 1 and 3.
  Run(child, 402);
  Marker(child, 1, 0.3);
  Marker(child, 3, 0.5);
  Run(child, 407);
  ASSERT_TRUE(d.ZRVEvents);
  ASSERT_EQ(d.ZRVEvents->Events.Count(), 1);
  EXPECT_STREQ(d.ZRVEvents->Events.At(0)->EC.c_str(), "DU9999");
  EXPECT_EQ(d.ZRVEvents->Events.At(0)->ML0, TimeOf(d, 30000));

  // Past the trace's end nothing is added, the window is still modified.
  Run(child, 403);
  const int count = d.KeyEvents->Events.Count();
  for (int i = 4; i >= 0; --i)
    child->RefBox->MarkersBox->GetMarker(i)->SetPosition(child->RefBox->GetXValueMax() + 100000 + i);
  child->SetModified(false);
  Run(child, 407);
  EXPECT_EQ(d.KeyEvents->Events.Count(), count);
  EXPECT_TRUE(child->IsModified());

  // Delete Marks over the whole trace keeps the first and the end event
  // and takes the maker event that lies wholly inside.
  Run(child, 401);
  Marker(child, 1, 0);
  child->RefBox->MarkersBox->GetMarker(3)->SetPosition(child->RefBox->GetXValueMax());
  Run(child, 408);
  ASSERT_EQ(d.KeyEvents->Events.Count(), 2);
  EXPECT_EQ(d.ZRVEvents->Events.Count(), 0);
  const char kind = d.KeyEvents->Events.At(1)->EC.c_str()[1];
  EXPECT_TRUE(kind == 'E' || kind == 'D' || kind == 'O');
}

TEST_F(TraceCommands, EventTableRowsAndSelectionBothWays)
{
  WriteAnalysed(u"C:\\Lumivex\\share\\a.sor", "short-1310-clean.link", "RL", {0.3});
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(child, nullptr);
  TfrmEventsTable* table = main->TracePages()->EventsTable;
  ASSERT_NE(table, nullptr);
  TSorData& d = Data(child);
  TRef* trace = child->RefList()->Items(0);
  // A hidden splice, a saturated reflection and a section above CT.
  ASSERT_GE(d.KeyEvents->Events.Count(), 4);
  TSorBlockKeyEvents1E* splice = d.KeyEvents->Events.At(1);
  splice->EC = "0F9999";
  splice->EL = splice->ReadLoss = 10;
  splice->ACI = 350;
  TSorBlockKeyEvents1E* connector = d.KeyEvents->Events.At(2);
  connector->EC = "2F9999";
  connector->ER = -14500;
  connector->ACI = 400;
  d.ZRVParameters->CT = 390;
  d.FixedParameters->LT = 50;
  trace->EventFilter->Enable();
  main->OpenTraces().ShowTrace(trace, child);
  const int shown = trace->EventFilter->GetCount();
  ASSERT_EQ(shown, d.KeyEvents->Events.Count() - 1);
  EXPECT_EQ(table->EventsListBox->Items()->Count(), 2 * shown - 1);

  TEventRowTexts start, section, event;
  ASSERT_TRUE(table->RowTexts(0, start));
  EXPECT_EQ(start.Kind, TEventRowTexts::Start);
  ASSERT_TRUE(table->RowTexts(1, section));
  ASSERT_TRUE(table->RowTexts(2, event));
  EXPECT_EQ(section.Number, "1.");
  EXPECT_EQ(section.Values[1].substr(0, 1), "*");  // 0.400 above CT 0.390
  EXPECT_EQ(event.Values[2].substr(0, 1), ">");    // saturated
  // The section's length runs from the hidden splice; its cumulative loss
  // counts the splice too.
  const auto km = [&](int i) { return d.TimeToDistance(d.KeyEvents->Events.At(i)->EPT); };
  char expectedLength[64];
  LenUnit->FormatLength(expectedLength, sizeof(expectedLength), km(2) - km(1), false);
  EXPECT_EQ(section.Values[0].substr(0, std::string(expectedLength).size()), expectedLength);
  const TSorBlockKeyEvents1E* first = d.KeyEvents->Events.At(0);
  const double startLoss = first->ML0 != first->ML1 ? first->EL / 1000.0 : 0;
  const double cumulative = startLoss + (km(1) - km(0)) * 0.350 + 0.010 + (km(2) - km(1)) * 0.400;
  char expectedCumulative[32];
  std::snprintf(expectedCumulative, sizeof(expectedCumulative), "%.3f dB", cumulative);
  EXPECT_EQ(section.Values[2], expectedCumulative);

  // The table selects in the window, the window's bar in the table.
  table->SetVisible(true);
  table->SelectEvent(1, false);
  EXPECT_EQ(table->GetSelectedTraceEvent(), 2);
  const int active = child->RefBox->EventBar.GetActiveMark();
  ASSERT_GE(active, 0);
  EXPECT_EQ(child->RefBox->EventBar.GetMark(active)->EventNumber, 2);
  EXPECT_EQ(main->TracePages()->EventMarkers.CurrentIndex(), 2);
  child->RefBox->EventBar.SetActiveMark(0);
  EXPECT_EQ(table->GetSelectedTraceEvent(), 0);
  // A hidden event selected in the window leaves no row selected.
  table->SelectTraceEvent(1);
  EXPECT_EQ(table->EventsListBox->ItemIndex(), -1);

  // Deleting: never the start row nor the end event; a section row deletes
  // the event that ends it.
  const int events = d.KeyEvents->Events.Count();
  table->EventsListBox->SetItemIndex(0);
  table->DeleteSelectedEvent();
  table->EventsListBox->SetItemIndex(table->EventsListBox->Items()->Count() - 1);
  table->DeleteSelectedEvent();
  EXPECT_EQ(d.KeyEvents->Events.Count(), events);
  child->SetModified(false);
  table->EventsListBox->SetItemIndex(1);
  table->DeleteSelectedEvent();
  EXPECT_EQ(d.KeyEvents->Events.Count(), events - 1);
  EXPECT_TRUE(child->IsModified());
}

TEST_F(TraceCommands, PagesShowAndWriteTheirValues)
{
  WriteAnalysed(u"C:\\Lumivex\\share\\a.sor");
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(child, nullptr);
  TTracePages& pages = *main->TracePages();
  TSorData& d = Data(child);
  // Two markers: coinciding markers divide by one, crossed ones go negative.
  Marker(child, 1, 0.5);
  Marker(child, 3, 0.5);
  child->BindMode2MarkersPage();
  char zero[32], span[32];
  LenUnit->FormatLength(zero, sizeof(zero), 0.0, false);
  LenUnit->FormatLength(span, sizeof(span), 0.9, false);
  EXPECT_EQ(Str(main->ValueControl("TwoMarkersRLValue")->Text()), zero);
  EXPECT_EQ(Str(main->ValueControl("TwoMarkers2PtDbKmValue")->Text()),
            Str(main->ValueControl("TwoMarkers2PtDbValue")->Text()));
  Marker(child, 3, 1.4);
  pages.TwoMarkers.ShowValues();
  EXPECT_EQ(Str(main->ValueControl("TwoMarkersRLValue")->Text()), span);

  // Analysis page: a typed 65.5 is held at 65; an edit switches filtering off.
  child->BindAnalysisPage();
  auto* lt = dynamic_cast<TRxSpinEdit*>(main->ValueControl("EditLT"));
  ASSERT_NE(lt, nullptr);
  child->RefList()->Items(0)->EventFilter->Enable();
  child->SetModified(false);
  lt->SetText(u"65.5");
  EXPECT_EQ(d.FixedParameters->LT, 65000);
  EXPECT_FALSE(child->RefList()->Items(0)->EventFilter->IsEnabled());
  EXPECT_TRUE(child->IsModified());
  d.FixedParameters->LT = 65535;
  pages.Analysis.Refresh();
  EXPECT_EQ(d.FixedParameters->LT, 65535);  // shown, not written back
  EXPECT_NEAR(lt->Value(), 65.535, 1e-9);

  // Trace page: showing never writes; a typed offset beyond 32 bits is held.
  const int32_t bc = d.FixedParameters->BC, gi = d.FixedParameters->GI, uo = d.GeneralParameters->UO;
  pages.TraceInfo.Activate();
  child->BindTraceInfoPage();
  EXPECT_EQ(d.FixedParameters->BC, bc);
  EXPECT_EQ(d.FixedParameters->GI, gi);
  EXPECT_EQ(d.GeneralParameters->UO, uo);
  EXPECT_EQ(Str(main->ValueControl("ReflCoeffValue")->Text()), "");  // not in the reflectance regime
  auto* offset = dynamic_cast<TRxSpinEdit*>(main->ValueControl("TraceInfoEditUO"));
  ASSERT_NE(offset, nullptr);
  offset->SetValue(900000.0);
  EXPECT_EQ(d.GeneralParameters->UO, INT32_MAX);
  offset->SetValue(-900000.0);
  EXPECT_EQ(d.GeneralParameters->UO, INT32_MIN);
  offset->SetValue(0.0);
  EXPECT_EQ(d.GeneralParameters->UO, 0);
  // A new index keeps markers 1 and 3 at their times.
  auto* index = dynamic_cast<TRxSpinEdit*>(main->ValueControl("TraceInfoEditRI"));
  const double t1 = child->RefBox->MarkersBox->GetMarker(1)->GetPosition() / (1.0 / (d.FixedParameters->GI * 1e-5));
  index->SetValue(1.47);
  EXPECT_EQ(d.FixedParameters->GI, 147000);
  const double t1After = child->RefBox->MarkersBox->GetMarker(1)->GetPosition() / (1.0 / 1.47);
  EXPECT_NEAR(t1After, t1, 2.0);
}

TEST_F(TraceCommands, ThresholdsDialogRounds)
{
  WriteAnalysed(u"C:\\Lumivex\\share\\a.sor");
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  TfrmTH dialog(child);
  EXPECT_EQ(Str(dialog.Caption()), "a.sor");
  EXPECT_EQ(Str(dialog.lblCTU->Caption()), "dB/km");
  dialog.EditLT->SetValue(0.25);
  dialog.EditRT->SetValue(-40.5);
  dialog.EditET->SetValue(70.0);  // held at 65
  dialog.EditCT->SetValue(0.3335);
  dialog.Ok(nullptr);
  const TSorData& d = Data(child);
  EXPECT_EQ(d.FixedParameters->LT, 250);
  EXPECT_EQ(d.FixedParameters->RT, 40500);
  EXPECT_EQ(d.FixedParameters->ET, 65000);
  EXPECT_EQ(d.ZRVParameters->CT, 334);
}

TEST_F(TraceCommands, ShiftAcceleratesAlignsAndForgetsAClosedWindow)
{
  WriteAnalysed(u"C:\\Lumivex\\share\\a.sor");
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  Run(child, 501);
  Run(child, 502);
  Run(child, 502);
  child->FormActivate(child);
  TfrmRefShift* shift = main->TracePages()->RefShift;
  ASSERT_NE(shift, nullptr);
  // The window's command shows the one shift window.
  shift->Hide();
  Run(child, ccCmpRefShift);
  EXPECT_TRUE(shift->Visible());
  ASSERT_TRUE(shift->btnAlign->Enabled());
  TRef* current = child->RefList()->Items(0);
  const double one = std::trunc(static_cast<double>(child->RefBox->MarkersBox->ValuesInPixels(1)));
  const double ten = std::trunc(static_cast<double>(child->RefBox->MarkersBox->ValuesInPixels(10)));
  const double start = current->VerticalShift;
  for (int i = 0; i < 5; ++i)
    shift->UpDownShift(true);
  EXPECT_DOUBLE_EQ(current->VerticalShift, start - 5 * one);
  shift->UpDownShift(true);
  EXPECT_DOUBLE_EQ(current->VerticalShift, start - 5 * one - ten);
  shift->UpDownMouseUp();
  shift->UpDownShift(false);
  EXPECT_DOUBLE_EQ(current->VerticalShift, start - 4 * one - ten);

  // With the align button down the k-th other trace moves k times as far.
  shift->btnAlign->SetDown(true);
  shift->btnAlignClick(nullptr);
  TRef* second = child->RefList()->Items(1);
  TRef* third = child->RefList()->Items(2);
  const double five = static_cast<double>(child->RefBox->MarkersBox->ValuesInPixels(5));
  EXPECT_NEAR(third->VerticalShift - second->VerticalShift, five, 1e-6);
  const double s2 = second->VerticalShift, s3 = third->VerticalShift;
  shift->UpDownShift(false);
  EXPECT_DOUBLE_EQ(second->VerticalShift - s2, one);
  EXPECT_DOUBLE_EQ(third->VerticalShift - s3, 2 * one);
  shift->ShiftRestore(nullptr);
  EXPECT_FALSE(shift->btnAlign->Down());
  EXPECT_DOUBLE_EQ(second->VerticalShift, second->Data->HighestLevel * 1000);

  // The closed window's list is forgotten: arrows do nothing.
  child->SetModified(false);
  child->Close();
  PumpMessages();
  shift->UpDownShift(true);
  EXPECT_EQ(Str(shift->Caption()), "");
}

class Statistics : public WindowsTest {
protected:
  static void Noise(TSorData& d, std::vector<std::pair<int, int>> steps, uint16_t nasf)
  {
    auto& z = *d.ZRVParameters;
    z.SNL = 20000;
    z.NLSF = 100;
    z.NASF = nasf;
    z.TNL = static_cast<uint16_t>(steps.size());
    z.NoiseSteps.clear();
    for (const auto& [navr, snr] : steps)
      z.NoiseSteps.push_back({static_cast<int8_t>(navr), static_cast<int8_t>(snr)});
  }
};

TEST_F(Statistics, ScaleNoiseTextAndDynamicRange)
{
  TRef trace;
  MakeTrace(*trace.Data);
  TAutoAnalyzer().AnalyseWithTraceThresholds(trace.Data.get());
  // Noise from 20.000 to 23.000 dB: one 5 dB span, 19 to 24 dB.
  Noise(*trace.Data, {{1, 0}, {3, 30}}, 4);
  TfrmAVR avr(nullptr, &trace, 0.5, 1.5);
  EXPECT_EQ(Str(avr.lblX->Caption()), "X1 = 1, X2 = 4 rep,   Y1 = 19.00, Y2 = 24.00");
  EXPECT_EQ(Str(avr.lblY->Caption().SubString(1, 15)), "Y0 = 20.00 dB  ");
  EXPECT_TRUE(avr.lblY->Caption().Pos(u"dQ = ") > 0);
  EXPECT_EQ(Str(avr.lblDR98->Caption().SubString(1, 5)), "DR98(");
  trace.Data->ZRVParameters->LFPO = 500;
  avr.ShowStatistics(&trace, 0.5, 1.5);
  EXPECT_EQ(Str(avr.lblY->Caption().SubString(1, 24)), "Y0 = 19.50 dB / 20.00 dB");

  // One averaging step: no plot and no dQ; a record without NASF divides
  // by nothing.
  Noise(*trace.Data, {{2, 0}}, 0);
  avr.ShowStatistics(&trace, 0.5, 1.5);
  EXPECT_EQ(Str(avr.lblX->Caption().SubString(1, 18)), "X1 = 0, X2 = 0 rep");
  EXPECT_EQ(avr.lblY->Caption().Pos(u"dQ"), 0);
}

TEST_F(Statistics, ShortTracesShowNoNinetyEightPercentLevel)
{
  TRef trace;
  MakeTrace(*trace.Data);
  Noise(*trace.Data, {{1, 0}, {1, 10}}, 1);
  TSorBlockDataPoints& points = *trace.Data->DataPoints;
  TfrmAVR avr(nullptr, nullptr, 0, 0);
  avr.lblX->SetCaption(u"untouched");
  // Nine points change nothing; a hundred show "-" for the 98 % level.
  const auto resize = [&points](size_t n) {
    points.FirstGroup()->Points.assign(n, 10000);
    points.ComputeLevels();
  };
  resize(9);
  avr.ShowStatistics(&trace, 0, 0);
  EXPECT_EQ(Str(avr.lblX->Caption()), "untouched");
  resize(100);
  avr.ShowStatistics(&trace, 0, 0);
  EXPECT_NE(avr.lblX->Caption(), u"untouched");
  EXPECT_EQ(Str(avr.lblDR98->Caption()), "DR98 = -");
}

}  // namespace

namespace {

TEST_F(TraceCommands, EventMarkersPageStepsSavesAndTypesEvents)
{
  WriteAnalysed(u"C:\\Lumivex\\share\\a.sor", "short-1310-clean.link", "RL", {0.9});
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(child, nullptr);
  TTracePages& pages = *main->TracePages();
  TEventMarkersPageHandler& page = pages.EventMarkers;
  TfrmEventsTable* table = main->TracePages()->EventsTable;
  TSorData& d = Data(child);
  const int last = d.KeyEvents->Events.Count() - 1;
  ASSERT_GE(last, 2);
  // Before the page has stepped, Next selects the current event again.
  table->SelectEvent(1, true);
  main->FindAction("actEventIndexNext")->Execute();
  EXPECT_EQ(table->GetSelectedTraceEvent(), 1);
  EXPECT_TRUE(page.IsFollowingEvents());
  main->FindAction("actEventIndexNext")->Execute();
  EXPECT_EQ(table->GetSelectedTraceEvent(), 2);
  main->FindAction("actEventIndexPrev")->Execute();
  EXPECT_EQ(table->GetSelectedTraceEvent(), 1);
  EXPECT_EQ(child->RefBox->GetRegime(), rgDamping);
  EXPECT_FALSE(page.MarkersDifferFromEvent());

  // A moved central marker is saved as the event's new place, 'M' marking
  // the edit; an end event keeps its outer markers and gets 'D'.
  TMarker* centre = child->RefBox->MarkersBox->GetMarker(2);
  centre->SetPosition(centre->GetPosition() + 200);
  EXPECT_TRUE(page.MarkersDifferFromEvent());
  const int32_t moved = TimeOf(d, centre->GetPosition());
  page.SaveEvent();
  EXPECT_EQ(d.KeyEvents->Events.At(1)->EPT, moved);
  EXPECT_EQ(d.KeyEvents->Events.At(1)->EC.c_str()[1], 'M');
  EXPECT_TRUE(child->IsModified());

  table->SelectEvent(table->Trace()->EventFilter->GetShownIndex(last), true);
  TSorBlockKeyEvents1E& end = *d.KeyEvents->Events.At(last);
  const int32_t ml2 = end.ML2, ml3 = end.ML3;
  child->RefBox->MarkersBox->GetMarker(4)->SetPosition(child->RefBox->MarkersBox->GetMarker(4)->GetPosition() + 500);
  page.SetupEdits();
  page.SaveEvent();
  EXPECT_EQ(end.ML2, ml2);
  EXPECT_EQ(end.ML3, ml3);
  EXPECT_EQ(end.EC.c_str()[1], 'D');

  // A distance typed beyond the trace's end puts marker 2 at the end.
  table->SelectEvent(1, true);
  page.SetupEdits();
  TMarkersBox* box = child->RefBox->MarkersBox;
  box->GetMarker(4)->SetPosition(child->RefBox->GetXValueMax());
  box->GetMarker(3)->SetPosition(child->RefBox->GetXValueMax() - 1);
  auto* distance = dynamic_cast<TRxSpinEdit*>(main->ValueControl("EventMarkersDistanceEdit"));
  ASSERT_NE(distance, nullptr);
  distance->SetMaxValue(1e9);
  distance->SetText(u"999999");
  page.ApplyEditedMarker(distance);
  const long endPosition = static_cast<long>(std::trunc(d.TimeToDistance(d.GetEndTime()) * 100000));
  // Held at the trace's end (less the markers' spacing from marker 3).
  EXPECT_LE(centre->GetPosition(), endPosition);
  EXPECT_GT(centre->GetPosition(), endPosition - 3000);
}

// Another maker's file of the first issue (demo_ab) holds no marker
// locations. Its events get the sections to their neighbours when the
// window opens it: choosing one puts the markers around it (not at the
// trace's start), its loss is near the file's own, and deleting a splice
// leaves the section across it an attenuation.
TEST_F(TraceCommands, EventsOfAFirstIssueFileGetMarkersAroundThemselves)
{
  std::filesystem::copy_file(win::testing::SharedFile("interop", "demo_ab.sor"), Host("share/demo_ab.sor"));
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\demo_ab.sor");
  ASSERT_NE(child, nullptr);
  TSorData& d = Data(child);
  const auto& events = d.KeyEvents->Events;
  ASSERT_GE(events.Count(), 3);
  for (int i = 1; i + 1 < events.Count(); ++i) {
    SCOPED_TRACE(i);
    const TSorBlockKeyEvents1E& e = *events.At(i);
    EXPECT_GE(e.ML0, events.At(i - 1)->EPT);
    EXPECT_LT(e.ML0, e.ML1);
    EXPECT_LT(e.ML1, e.EPT);
    EXPECT_GT(e.ML2, e.EPT);
    EXPECT_LT(e.ML2, e.ML3);
    EXPECT_LE(e.ML3, events.At(i + 1)->EPT);
  }

  TfrmEventsTable* table = main->TracePages()->EventsTable;
  ASSERT_EQ(events.At(1)->EC.c_str()[0], '0');
  const double fileLoss = events.At(1)->EL * 0.001;
  table->SelectEvent(1, true);
  TMarkersBox* box = child->RefBox->MarkersBox;
  for (int m = 0; m < 4; ++m)
    EXPECT_LT(box->GetMarker(m)->GetPosition(), box->GetMarker(m + 1)->GetPosition()) << m;
  EXPECT_GT(box->GetMarker(0)->GetPosition(), 0);
  const std::string splice = Str(main->ValueControl("EventMarkersSpliceDbValue")->Caption());
  ASSERT_FALSE(splice.empty());
  EXPECT_NEAR(std::stod(splice), fileLoss, 0.3) << splice;

  // Deleting that splice: the section across it keeps an attenuation.
  const int before = events.Count();
  table->SelectEvent(1, false);
  table->DeleteSelectedEvent();
  ASSERT_EQ(events.Count(), before - 1);
  EXPECT_GT(events.At(1)->ACI, 100);
  EXPECT_LT(events.At(1)->ACI, 1000);
}

// A link's design trace (as the tools write it, and as a temperature series
// uses it as its template) gives each event the section before it but none
// after it. Applied to a trace measured on that link, the template's
// splices and connectors keep their losses and reflectances, measured on
// the trace; they do not turn into splices of 0 dB.
TEST_F(TraceCommands, ATemplateWithoutSectionsAfterItsEventsMeasuresThemOnTheTrace)
{
  // A file of the second issue that gives no sections at all gets none.
  std::filesystem::copy_file(win::testing::SharedFile("interop", "example1-noyes-ofl280.sor"), Host("share/noyes.sor"));
  TfrmChild* other = Open(u"C:\\Lumivex\\share\\noyes.sor");
  ASSERT_NE(other, nullptr);
  const auto& kept = Data(other).KeyEvents->Events;
  ASSERT_GE(kept.Count(), 2);
  for (int i = 0; i < kept.Count(); ++i) {
    SCOPED_TRACE(i);
    const TSorBlockKeyEvents1E& e = *kept.At(i);
    EXPECT_EQ(e.ML0, e.ML1) << "no section made up before the event";
    EXPECT_EQ(e.ML2, e.ML3) << "no section made up after the event";
  }
  other->Close();
  PumpMessages();

  for (const char* link : {"short-1310-clean.link", "long-1550-clean.link"}) {
    SCOPED_TRACE(link);
    TSorData design;
    MakeTrace(design, link);
    TAutoAnalyzer().AnalyseWithTraceThresholds(&design);
    const auto& planned = design.KeyEvents->Events;
    ASSERT_GE(planned.Count(), 3);
    for (int i = 0; i < planned.Count(); ++i)
      planned.At(i)->ML2 = planned.At(i)->ML3 = 0;
    WriteData(design, u"C:\\Lumivex\\share\\design.sor");
    WriteAnalysed(u"C:\\Lumivex\\share\\measured.sor", link);

    TfrmChild* templ = Open(u"C:\\Lumivex\\share\\design.sor");
    ASSERT_NE(templ, nullptr);
    Run(templ, 504);
    TfrmChild* measured = Open(u"C:\\Lumivex\\share\\measured.sor");
    ASSERT_NE(measured, templ);
    Run(measured, 505);

    const auto& events = Data(measured).KeyEvents->Events;
    ASSERT_EQ(events.Count(), planned.Count());
    for (int i = 1; i + 1 < events.Count(); ++i) {
      SCOPED_TRACE(i);
      const TSorBlockKeyEvents1E& e = *events.At(i);
      const TSorBlockKeyEvents1E& p = *planned.At(i);
      EXPECT_EQ(e.EC.c_str()[0], p.EC.c_str()[0]) << "the event keeps its kind";
      EXPECT_NEAR(e.EL * 0.001, p.EL * 0.001, 0.05);
      if (p.EC.c_str()[0] != '0') {
        EXPECT_NEAR(e.ER * 0.001, p.ER * 0.001, 3.0);
      }
    }
    templ->SetModified(false);
    templ->Close();
    measured->SetModified(false);
    measured->Close();
    PumpMessages();
  }
}

TEST_F(TraceCommands, ReflectanceMarkTakesItsNeighboursEdgesAndCopyImageFillsTheClipboard)
{
  WriteAnalysed(u"C:\\Lumivex\\share\\a.sor");
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(child, nullptr);
  TSorData& d = Data(child);
  ASSERT_GE(d.KeyEvents->Events.Count(), 2);
  // The connector at 1.3 km lies within 4 km before a mark at 1.6 km.
  Run(child, 404);
  Marker(child, 3, 1.9);
  Marker(child, 1, 1.6);
  const int32_t t1 = TimeOf(d, 160000);
  int32_t expectedML0 = static_cast<int32_t>(
      std::trunc(t1 - 4.0 / (SorDistance::LightKmPerS / (d.FixedParameters->GI * 0.00001) * 1e-10)));
  for (int i = 0; i < d.KeyEvents->Events.Count(); ++i)
    if (d.KeyEvents->Events.At(i)->EPT < t1 && d.KeyEvents->Events.At(i)->ML2 > expectedML0)
      expectedML0 = d.KeyEvents->Events.At(i)->ML2;
  const int before = d.KeyEvents->Events.Count();
  Run(child, 407);
  ASSERT_EQ(d.KeyEvents->Events.Count(), before + 1);
  const TSorBlockKeyEvents1E* inserted = nullptr;
  for (int i = 0; i < d.KeyEvents->Events.Count(); ++i)
    if (d.KeyEvents->Events.At(i)->ML1 == t1)
      inserted = d.KeyEvents->Events.At(i);
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(inserted->ML0, expectedML0);

  Clipboard()->Clear();
  Run(child, 509);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
}

}  // namespace

TEST_F(TraceCommands, AHotSectionOfATemperatureTraceStandsUpInTheBox)
{
  TSorData data;
  MakeHotTrace(data);
  data.KeyEvents->Events.Clear();
  data.KeyEvents->TNKE = 0;
  WriteData(data, u"C:\\Lumivex\\share\\hot.sor");
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\hot.sor");
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(child->IsTemperatureMode());
  TMarkersBox* box = child->RefBox->MarkersBox;
  box->Repaint();
  PumpMessages();

  // What the axis reads at the box value of a place: the true level the
  // labels and the view text show.
  const auto reading = [&](double km) {
    const long value = child->RefBoxNeedValueForPosition(static_cast<long>(km * 100000));
    return (static_cast<double>(box->GetYValueMin()) + box->GetYValueMax() - value) * 0.001;
  };
  // The highest pixel of the trace's colour in the column of a place.
  const COLORREF colour = ColorToRGB(child->RefList()->Items(0)->Color) & 0xFFFFFF;
  const auto drawnRow = [&](double km) {
    const int x = static_cast<int>(box->PositionToPixel(static_cast<long>(km * 100000)));
    int row = -1;
    for (int y = 0; y < box->Height() && row < 0; ++y)
      if ((ColorToRGB(box->Canvas()->Pixels(x, y)) & 0xFFFFFF) == colour)
        row = y;
    return row;
  };
  EXPECT_NEAR(reading(1.0), 60.0, 0.01);
  EXPECT_NEAR(reading(0.5), 20.0, 0.01);
  EXPECT_NEAR(reading(1.5), 20.0, 0.01);
  const int hot = drawnRow(1.0);
  const int cool = drawnRow(0.5);
  ASSERT_GE(hot, 0);
  ASSERT_GE(cool, 0);
  EXPECT_LT(hot, cool);  // hotter is higher up
  // The drawn rows are where the axis puts 60 and 20 deg C.
  EXPECT_NEAR(hot, box->ValueToPixel(child->RefBoxNeedValueForPosition(100000)), 1);
  EXPECT_NEAR(cool, box->ValueToPixel(child->RefBoxNeedValueForPosition(50000)), 1);
  EXPECT_EQ(Str(child->lblViewAreaY->Caption())
                .rfind("Y: [140.00, -60.00] \xB0"
                       "C; 20.00 \xB0"
                       "C/",
                       0),
            0u)
      << Str(child->lblViewAreaY->Caption());
}

TEST_F(TraceCommands, TheEventsTableOfATemperatureTraceHasTheRowsOfAnyTraceWithTheLossSignInverted)
{
  // Events at 0, 0.6 and 0.8 (splices, one with a gain), 0.7 (connector)
  // and the end at 2.0 km; the same trace once as a temperature trace and
  // once as a reflectogram, and once as a temperature trace whose kind text
  // also names anti-Stokes data.
  struct Kind {
    const char* typ;
    const char16_t* path;
    bool inverted;
  };
  const Kind kinds[] = {{"RL", u"C:\\Lumivex\\share\\plain-events.sor", false},
                        {"TC", u"C:\\Lumivex\\share\\hot-events.sor", true},
                        {"TCAS", u"C:\\Lumivex\\share\\pair-events.sor", false}};
  const double places[5] = {0.0, 0.6, 0.7, 0.8, 2.0};
  const char* codes[5] = {"1F9999", "0F9999", "1F9999", "0F9999", "1E9999"};
  const int16_t losses[5] = {0, 1234, 500, -300, 0};
  std::vector<std::vector<TEventRowTexts>> tables;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.typ);
    TSorData data;
    MakeHotTrace(data);
    data.ZRVParameters->TYP = kind.typ;
    data.ZRVParameters->CT = 1000;  // 1 dB/km: no slope marked
    data.KeyEvents->Events.Clear();
    for (int i = 0; i < 5; ++i) {
      auto* e = new TSorBlockKeyEvents1E();
      e->EPT = e->ML0 = e->ML1 = static_cast<int32_t>(data.DistanceToTime(places[i]));
      e->EC = codes[i];
      e->EN = static_cast<int16_t>(i + 1);
      e->ER = -45000;
      e->EL = losses[i];
      e->ACI = 350;
      data.KeyEvents->Events.Add(e);
    }
    data.KeyEvents->TNKE = 5;
    WriteData(data, kind.path);
    TfrmChild* child = Open(kind.path);
    ASSERT_NE(child, nullptr);
    TfrmEventsTable* table = main->TracePages()->EventsTable;
    main->OpenTraces().ShowTrace(child->RefList()->Items(0), child);
    ASSERT_EQ(table->EventsListBox->Items()->Count(), 9);
    std::vector<TEventRowTexts> rows(9);
    for (int item = 0; item < 9; ++item)
      ASSERT_TRUE(table->RowTexts(item, rows[static_cast<size_t>(item)])) << item;
    // The splice with a loss and the one with a gain swap their icons.
    EXPECT_EQ(rows[2].Icon, kind.inverted ? 1 : 2);
    EXPECT_EQ(rows[6].Icon, kind.inverted ? 2 : 1);
    EXPECT_EQ(rows[4].Icon, 0);
    tables.push_back(rows);
  }
  ASSERT_EQ(tables.size(), 3u);
  // Every row holds what the reflectogram's holds: places, losses,
  // slopes, cumulative losses and reflectances.
  EXPECT_EQ(tables[0][1].Values[1], "0.350 dB/km");
  EXPECT_NE(tables[0][4].Values[2], "");
  for (size_t t = 1; t < tables.size(); ++t)
    for (size_t item = 0; item < 9; ++item) {
      SCOPED_TRACE(testing::Message() << kinds[t].typ << " row " << item);
      const TEventRowTexts& plain = tables[0][item];
      const TEventRowTexts& row = tables[t][item];
      EXPECT_EQ(row.Kind, plain.Kind);
      EXPECT_EQ(row.LabelId, plain.LabelId);
      EXPECT_EQ(row.Number, plain.Number);
      for (int v = 0; v < 3; ++v)
        EXPECT_EQ(row.Values[v], plain.Values[v]) << v;
      if (item != 2 && item != 6) {
        EXPECT_EQ(row.Icon, plain.Icon);
      }
    }
}

TEST_F(TraceCommands, ANarrowWindowsInfoLinesShowWholeTexts)
{
  WriteTrace(u"C:\\Lumivex\\share\\narrow.sor");
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\narrow.sor");
  ASSERT_NE(child, nullptr);
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->Font()->Assign(child->StatusBar->Font());
  // Wide enough for the designed panels; the width of a trace window on a
  // screen of 800 x 600; narrower still.
  for (const int width : {900, 545, 300}) {
    SCOPED_TRACE(width);
    child->SetWidth(width);
    PumpMessages();
    TStatusPanels* panels = child->StatusBar->Panels();
    int total = 0, shown = 0;
    for (int i = 0; i < panels->Count(); ++i) {
      TStatusPanel* panel = panels->Items(i);
      total += panel->Width();
      if (panel->Text().IsEmpty())
        continue;
      ++shown;
      EXPECT_LE(measure.Canvas()->TextWidth(panel->Text()) + 4, panel->Width()) << panel->Text().ToUtf8();
    }
    EXPECT_LE(total, std::max(child->StatusBar->ClientWidth(), 645));
    EXPECT_GE(shown, width >= 545 ? 7 : 3);
    if (width == 900) {
      EXPECT_EQ(panels->Items(0)->Width(), 55);  // as designed
    }
    // The view texts end before the names beside them.
    const int texts =
        child->lblViewAreaX->Left() + std::max(measure.Canvas()->TextWidth(child->lblViewAreaX->Caption()),
                                               measure.Canvas()->TextWidth(child->lblViewAreaY->Caption()));
    if (width >= 545) {
      EXPECT_LE(texts, child->panLblsName->Left()) << child->lblViewAreaY->Caption().ToUtf8();
    }
  }
}

TEST_F(TraceCommands, AMissingTraceOpenedFromTheMainWindowIsReportedInOneBox)
{
  WriteAnalysed(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(Open(u"C:\\Lumivex\\share\\a.sor"), nullptr);
  const int windows = main->MDIChildCount();
  win::user::MessageBoxScript::Reset();
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  main->OpenTraceFile(u"C:\\Lumivex\\share\\none.sor", 0);
  PumpMessages();
  const auto boxes = win::user::MessageBoxScript::Asked();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"C:\\Lumivex\\share\\none.sor");
  EXPECT_EQ(boxes[0].text, u"Error reading file.");
  EXPECT_NE(boxes[0].type & MB_ICONERROR, 0u);
  EXPECT_NE(boxes[0].type & MB_TASKMODAL, 0u);
  EXPECT_EQ(main->MDIChildCount(), windows);
  win::user::MessageBoxScript::Reset();
}
