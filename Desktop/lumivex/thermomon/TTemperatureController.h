// The temperature judge of one trace window: the hottest point of a
// temperature trace outside the zones right after its key events, the check
// section by section against the switched-on thresholds of Thermo.ini, the
// excess panel and the alarm while it shows.
#pragma once

#include <string>
#include <vector>

#include "TTemperatureExcessInfo.h"
#include "sor/TSorData.h"

namespace vcl {
class TWinControl;
class TObject;
}  // namespace vcl
class TAlertPlayer;
class TTemperatureExcessFrame;

class TTemperatureController {
public:
  explicit TTemperatureController(TSorData* trace);
  ~TTemperatureController();
  TTemperatureController(const TTemperatureController&) = delete;
  TTemperatureController& operator=(const TTemperatureController&) = delete;

  // Binds another trace (or the same one changed): margins again, and the
  // remembered maximum is forgotten.
  void SetTrace(TSorData* trace);
  void LoadThresholds();
  // Highest temperature of the points from + 1 .. to - 1 that lie outside
  // the excluded zones; -100 at point 0 when there is none.
  // The hottest point outside the events' zones; NoTemperature when there is none.
  static constexpr double NoTemperature = -100.0;
  double GetMaxTemperature(int from, int to, int* point);
  double GetTraceMaxTemperature();
  double GetTraceMaxDistance();
  // The event nearest to a point, its index, and the signed distance from
  // it to the point (km, positive beyond it).
  int FindNearestEvent(int point, TSorBlockKeyEvents1E** event, double* signedDistance) const;
  bool CheckThresholds();

  void CreateExcessFrame(vcl::TWinControl* window);
  void SetAlertPlayer(TAlertPlayer* player) { alertPlayer = player; }
  void CenterExcessFrame();
  void ShowExcessFrame();
  void HideExcessFrame();

  const std::vector<double>& Thresholds() const { return thresholds; }
  int Margin0() const { return margin0; }
  int Margin1() const { return margin1; }
  bool IsExcluded(int point) const;
  TTemperatureExcessFrame* Panel() const { return panel; }
  // The records of the last check (kept for the program's own display).
  const std::vector<TTemperatureExcessInfo>& LastExcesses() const { return lastExcesses; }
  // Thresholds from another file than the program's own (tests, tools).
  void SetIniPath(const std::string& path) { iniPath = path; }

  // x(i) of the trace: km from the trace origin.
  double PointDistance(int i) const;

private:
  int ExcludedMargin(bool second) const;
  void ComputeExcesses();
  void FillPanel(const std::vector<TTemperatureExcessInfo>& list);
  void PanelClosed(vcl::TObject* sender);
  double TimeDistance(double t) const;

  // The remembered maximum: of which trace and range.
  const TSorData* lastTrace = nullptr;
  int lastFrom = 0, lastTo = 0;
  bool lastValid = false;
  int margin0 = 0, margin1 = 0;
  double lastMax = 0.0;
  int lastMaxPoint = 0;
  std::vector<double> thresholds;
  TSorData* trace = nullptr;
  vcl::TWinControl* owner = nullptr;
  TTemperatureExcessFrame* panel = nullptr;  // owned by the controller
  TAlertPlayer* alertPlayer = nullptr;
  bool exceeded = false;
  std::vector<TTemperatureExcessInfo> lastExcesses;
  std::string iniPath;
};
