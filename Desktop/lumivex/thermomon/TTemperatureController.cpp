/*
 * Judges a trace in two steps: GetMaxTemperature finds the hottest point of a range, and
 * ComputeExcesses runs it over the sections between key events and records those above a
 * threshold. The zones after events are skipped with margins that SetTrace works out, so a changed
 * trace must be passed to SetTrace again before the next question. CheckThresholds only computes
 * and fills an existing panel; showing it, and with it the alarm, is a separate call after
 * CreateExcessFrame. The panel may die before the controller, which learns of it through OnFreed.
 */
#include "TTemperatureController.h"

#include <algorithm>
#include <cmath>

#include "TAlertPlayer.h"
#include "TTemperatureExcessFrame.h"
#include "ThermoIni.h"
#include "thermo/ThermoTrace.h"
#include "utility/TIni.h"
#include "vcl/AnsiString.h"

namespace {

// Length of the zone after an event, by pulse width band (ns): km, or a
// multiple of tau (5 x PW time units) when km is 0.
struct MarginBand {
  int maxPw;         // upper end of the band, ns
  double km0, tau0;  // after every event but event 1
  double km1, tau1;  // after event 1
};
// The bands must stay in rising order with INT32_MAX last, which ends the search in
// ExcludedMargin. Upper ends are inclusive: 25 ns takes the first row, 26 ns the second.
constexpr MarginBand MarginBands[] = {
    {25, 0.03, 0, 0.15, 0},
    {300, 0.05, 0, 0.15, 0},
    {1000, 0, 1.5, 0, 2.0},
    {INT32_MAX, 0, 1.5, 0, 1.5},
};

// An event's comment; the file's blank comment is no name.
std::string EventName(const TSorBlockKeyEvents1E& e)
{
  std::string name = e.CMT.c_str();
  const size_t end = name.find_last_not_of(' ');
  // Only trailing blanks are cut. An empty or all-blank comment finds no last character and gives
  // an empty name, which the panel replaces by the event's number.
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

struct Interval {
  int begin, end;  // [begin, end)
};

}  // namespace

TTemperatureController::TTemperatureController(TSorData* t) : iniPath(ThermoIniPath())
{
  SetTrace(t);
  LoadThresholds();
}

TTemperatureController::~TTemperatureController()
{
  // The alarm source is withdrawn while the panel still exists. The player is not owned, so it has
  // to be alive here whenever a panel is.
  if (alertPlayer != nullptr && panel != nullptr)
    alertPlayer->Stop(panel);
  if (panel != nullptr) {
    panel->OnFreed = nullptr;
    delete panel;
  }
}

void TTemperatureController::SetTrace(TSorData* t)
{
  // Must be set first: both margin calculations below read the member, not the argument.
  trace = t;
  // A cached answer of another trace or of this one before it changed
  // must not be handed out.
  lastValid = false;
  lastTrace = nullptr;
  margin0 = ExcludedMargin(false);
  margin1 = ExcludedMargin(true);
}

// Distance of a time value from the trace origin, negative before it. There is no null check here;
// callers make sure of the trace.
double TTemperatureController::TimeDistance(double t) const
{
  const double uo = trace->GeneralParameters->UO;
  return SpeedFactor(*trace) * (t - uo);
}

double TTemperatureController::PointDistance(int i) const
{
  if (trace == nullptr)
    return 0;
  return TimeDistance(trace->FixedParameters->PointToTime(i));
}

int TTemperatureController::ExcludedMargin(bool second) const
{
  if (trace == nullptr)
    return 0;
  const TSorBlockFixedParameters& fp = *trace->FixedParameters;
  const int pw = fp.GetPulseWidthAtTime(fp.AO);
  const double tau = 5.0 * pw;
  const MarginBand* band = &MarginBands[0];
  while (pw > band->maxPw)
    ++band;
  const double km = second ? band->km1 : band->km0;
  const double taus = second ? band->tau1 : band->tau0;
  // With a pulse of 500 ns tau is 2500, so the zone lasts 1.5 x 2500 = 3750 time units after most
  // events and 2.0 x 2500 = 5000 after event 1.
  double d = taus * tau;  // a time span
  if (km > 0) {
    const double v = SpeedFactor(*trace);
    d = v > 0 ? km / v : 0;
  }
  const double uo = trace->GeneralParameters->UO;
  // The span is turned into a count of points by measuring it from the origin, so one margin
  // serves events at any position.
  return static_cast<int>(fp.TimeToPoint(uo + d) - fp.TimeToPoint(uo));
}

// The zone is half open: with an event at point 100 and a margin of 20, points 100 to 119 are
// excluded and 120 is not. A margin of 0 excludes nothing.
bool TTemperatureController::IsExcluded(int point) const
{
  if (trace == nullptr)
    return false;
  const TSorBlockKeyEvents& k = *trace->KeyEvents;
  for (int i = 0; i < k.Events.Count(); ++i) {
    const int s = static_cast<int>(trace->FixedParameters->TimeToPoint(k.Events.At(i)->EPT));
    const int m = i == 1 ? margin1 : margin0;
    if (s <= point && point < s + m)
      return true;
  }
  return false;
}

double TTemperatureController::GetMaxTemperature(int from, int to, int* point)
{
  // The key is the trace pointer and the range, not the contents of the trace; that is why
  // SetTrace has to clear it.
  if (lastValid && lastTrace == trace && from == lastFrom && to == lastTo) {
    if (point)
      *point = lastMaxPoint;
    return lastMax;
  }
  double best = NoTemperature;
  int bestPoint = 0;
  if (trace != nullptr) {
    // The excluded zones as sorted intervals, so the scan does not ask
    // every event about every point.
    std::vector<Interval> zones;
    const TSorBlockKeyEvents& k = *trace->KeyEvents;
    for (int i = 0; i < k.Events.Count(); ++i) {
      const int s = static_cast<int>(trace->FixedParameters->TimeToPoint(k.Events.At(i)->EPT));
      const int m = i == 1 ? margin1 : margin0;
      if (m > 0)
        zones.push_back({s, s + m});
    }
    std::sort(zones.begin(), zones.end(), [](const Interval& a, const Interval& b) { return a.begin < b.begin; });
    const std::vector<float>& levels = trace->DataPoints->Levels;
    const int n = static_cast<int>(levels.size());
    size_t z = 0;
    int zoneEnd = INT32_MIN;  // end of the zones begun at or before i
    for (int i = std::max(from + 1, 0); i < to && i < n; ++i) {
      // The running maximum keeps a long zone in force when a shorter one begins inside it: with
      // [10, 60) and [20, 30), point 40 is still skipped because zoneEnd stays 60.
      while (z < zones.size() && zones[z].begin <= i)
        zoneEnd = std::max(zoneEnd, zones[z++].end);
      if (i < zoneEnd)
        continue;
      // Temperature traces hold -T in their levels.
      const double t = -levels[static_cast<size_t>(i)];
      // Of equal temperatures the first point stays. A value has to be above NoTemperature to
      // count at all.
      if (t > best) {
        best = t;
        bestPoint = i;
      }
    }
  }
  lastTrace = trace;
  lastFrom = from;
  lastTo = to;
  lastValid = true;
  lastMax = best;
  lastMaxPoint = bestPoint;
  if (point)
    *point = bestPoint;
  return best;
}

double TTemperatureController::GetTraceMaxTemperature()
{
  int p = 0;
  return GetMaxTemperature(0, trace ? trace->DataPoints->GetPointsCount() : 0, &p);
}

double TTemperatureController::GetTraceMaxDistance()
{
  int p = 0;
  // The range is the one GetTraceMaxTemperature asks for, so after that call the answer comes from
  // the memory. Without a usable point this is the distance of point 0.
  GetMaxTemperature(0, trace ? trace->DataPoints->GetPointsCount() : 0, &p);
  return PointDistance(p);
}

int TTemperatureController::FindNearestEvent(int point, TSorBlockKeyEvents1E** event, double* signedDistance) const
{
  if (event)
    *event = nullptr;
  if (trace == nullptr)
    return 0;
  const double dp = PointDistance(point);
  // The search starts from the trace origin, so an event has to be strictly nearer than that to be
  // taken. For a point at 5 km and events at 0, 2, 4.8 and 9 km the differences are 5, 3, 0.2 and
  // -4, which gives index 2 and +0.2.
  double best = dp;
  int index = 0;
  const TSorBlockKeyEvents& k = *trace->KeyEvents;
  for (int i = 0; i < k.Events.Count(); ++i) {
    const double e = dp - TimeDistance(k.Events.At(i)->EPT);
    if (std::fabs(e) < std::fabs(best)) {
      best = e;
      index = i;
    }
  }
  if (event)
    *event = k.Events.Count() > 0 ? k.Events.At(index) : nullptr;
  if (signedDistance)
    *signedDistance = best;
  return index;
}

void TTemperatureController::LoadThresholds()
{
  // Cleared before anything can fail: without a file or section no threshold is left, and no check
  // reports an excess.
  thresholds.clear();
  TIni ini(iniPath.c_str());
  if (ini.Load() != 0)
    return;
  TIniSection* s = ini.FindSection("THRESHOLDS");
  if (s == nullptr)
    return;
  const int count = s->GetInt("THCount", 0);
  char key[32];
  for (int n = 1; n <= count; ++n) {
    std::snprintf(key, sizeof key, "TH%d", n);
    // The file holds thousandths of a degree: 45000 becomes 45.0. Keys are numbered from 1, and a
    // value is kept only if its isTH key is 1.
    const double value = s->GetDouble(key, 0) * 0.001;
    std::snprintf(key, sizeof key, "isTH%d", n);
    if (s->GetInt(key, 0) == 1)
      thresholds.push_back(value);
  }
}

bool TTemperatureController::CheckThresholds()
{
  ComputeExcesses();
  return exceeded;
}

void TTemperatureController::ComputeExcesses()
{
  std::vector<TTemperatureExcessInfo> list;
  if (trace != nullptr) {
    const TSorBlockKeyEvents& k = *trace->KeyEvents;
    const TSorBlockFixedParameters& fp = *trace->FixedParameters;
    // The first section checked runs from event 1 to event 2; the stretch before event 1 is left
    // out. Fewer than three events therefore give no excess.
    for (int e = 2; e < k.Events.Count(); ++e) {
      const TSorBlockKeyEvents1E& b = *k.Events.At(e - 1);
      const TSorBlockKeyEvents1E& en = *k.Events.At(e);
      int p = 0;
      const double m =
          GetMaxTemperature(static_cast<int>(fp.TimeToPoint(b.EPT)), static_cast<int>(fp.TimeToPoint(en.EPT)), &p);
      const double* hit = nullptr;
      // A maximum equal to a threshold does not exceed it. With 40, 50, 60 in the list and a
      // maximum of 55, the record gets 50.
      for (const double& th : thresholds)
        if (m > th)
          hit = &th;  // the last one in list order wins
      if (hit == nullptr)
        continue;
      TTemperatureExcessInfo info;
      info.beginIndex = e - 1;
      info.beginName = EventName(b);
      info.beginDistance = PointDistance(p) - TimeDistance(b.EPT);
      info.endIndex = e;
      info.endName = EventName(en);
      info.endDistance = PointDistance(p) - TimeDistance(en.EPT);
      info.maxTemperature = m;
      info.maxPoint = p;
      info.threshold = *hit;
      list.push_back(std::move(info));
    }
  }
  exceeded = !list.empty();
  // Done before the list is moved away below. Without an excess the panel keeps its former
  // contents.
  if (exceeded && panel != nullptr)
    FillPanel(list);
  lastExcesses = std::move(list);
}

void TTemperatureController::FillPanel(const std::vector<TTemperatureExcessInfo>& list)
{
  // The list must not be empty; ComputeExcesses calls this only with an excess. Of equally hot
  // sections the first is shown.
  const TTemperatureExcessInfo* r = &list[0];
  for (const auto& info : list)
    if (info.maxTemperature > r->maxTemperature)
      r = &info;
  // A maximum 0.3 km after the begin event and 0.8 km before the end event is named after the
  // begin event. At equal distance the end event is taken.
  const bool beginNearer = std::fabs(r->endDistance) > std::fabs(r->beginDistance);
  const std::string& name = beginNearer ? r->beginName : r->endName;
  panel->SetNearestEventName(vcl::UnicodeString(vcl::AnsiString(name.c_str())));
  panel->SetMaxTemperature(r->maxTemperature);
  panel->SetDistance(PointDistance(r->maxPoint));
  panel->SetNearestEventDistance(beginNearer ? r->beginDistance : r->endDistance);
  panel->SetNearestEventNumber(beginNearer ? r->beginIndex : r->endIndex);
  panel->SetThresholdTemperature(r->threshold);
  panel->SetExcessList(list);
  panel->SetEnabledThresholds(thresholds);
}

void TTemperatureController::CreateExcessFrame(vcl::TWinControl* window)
{
  owner = window;
  if (panel != nullptr) {
    panel->OnFreed = nullptr;
    delete panel;
  }
  panel = new TTemperatureExcessFrame(window);
  // Runs inside the panel's destructor. Stop needs the pointer, so it comes before the reset, and
  // the reset keeps the controller from deleting the panel a second time.
  panel->OnFreed = [this] {
    // The window went first: its alarm source goes with it.
    if (alertPlayer != nullptr)
      alertPlayer->Stop(panel);
    panel = nullptr;
    owner = nullptr;
  };
  // Hidden before it gets its parent, so it does not show up until ShowExcessFrame.
  panel->SetVisible(false);
  panel->SetParent(window);
  panel->OnClose = [this](vcl::TObject* sender) { PanelClosed(sender); };
}

// The panel has already hidden itself when OK was pressed; only its alarm source is left to
// withdraw.
void TTemperatureController::PanelClosed(vcl::TObject*)
{
  if (alertPlayer != nullptr)
    alertPlayer->Stop(panel);
}

void TTemperatureController::CenterExcessFrame()
{
  if (panel == nullptr || owner == nullptr)
    return;
  panel->SetLeft(owner->Width() / 2 - panel->Width() / 2);
  panel->SetTop(owner->Height() / 2 - panel->Height() / 2);
}

// Registers the panel as an alarm source, which HideExcessFrame, the OK button or the end of the
// panel takes back.
void TTemperatureController::ShowExcessFrame()
{
  if (panel == nullptr)
    return;
  CenterExcessFrame();
  panel->SetVisible(true);
  panel->BringToFront();
  if (alertPlayer != nullptr)
    alertPlayer->Start(panel);
}

void TTemperatureController::HideExcessFrame()
{
  if (panel == nullptr)
    return;
  panel->SetVisible(false);
  if (alertPlayer != nullptr)
    alertPlayer->Stop(panel);
}
