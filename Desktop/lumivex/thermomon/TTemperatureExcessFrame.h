// The warning panel over a temperature trace window whose trace exceeds a
// threshold: the exceeded threshold, the hottest point, the switched-on
// thresholds and every section over a threshold. Dragged by its body,
// closed with OK. It computes nothing: its controller fills it.
#pragma once

#include <functional>
#include <vector>

#include "TTemperatureExcessInfo.h"
#include "vcl/TButton.h"
#include "vcl/TFrame.h"
#include "vcl/TImage.h"
#include "vcl/TLabel.h"
#include "vcl/TPanel.h"
#include "vcl/TStringGrid.h"

class TTemperatureExcessFrame : public vcl::TFrame {
public:
  explicit TTemperatureExcessFrame(vcl::TComponent* owner);
  ~TTemperatureExcessFrame() override;

  void SetExcessList(const std::vector<TTemperatureExcessInfo>& list);
  void SetMaxTemperature(double t);
  void SetDistance(double km);
  void SetThresholdTemperature(double t);
  void SetNearestEventNumber(int number);
  void SetNearestEventDistance(double km);
  void SetNearestEventName(const vcl::UnicodeString& name);
  void SetEnabledThresholds(const std::vector<double>& thresholds);

  vcl::TNotifyEvent OnClose;
  // Run by the destructor: the window that owns the panel may free it
  // before the controller that fills it.
  std::function<void()> OnFreed;

  vcl::TPanel* Client;
  vcl::TPanel* Panel1;
  vcl::TImage* imgWarning;
  vcl::TLabel* lblCaption;
  vcl::TLabel* lblThTempValue;
  vcl::TPanel* InfoPanel;
  vcl::TLabel* lblMaxTempValue;
  vcl::TLabel* lblDistanceValue;
  vcl::TLabel* lblNearestEventDistValue;
  vcl::TLabel* lblEnabledThresholdsValues;
  vcl::TPanel* Panel3;
  vcl::TStringGrid* grdEvents;
  vcl::TButton* btnOK;

  void btnOKClick(vcl::TObject* sender);
  void ClientMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  void ClientMouseUp(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  bool Dragging() const { return dragging; }

private:
  void UpdateNearestEventText();
  void RoundInfoPanel();
  void RouteMouse(vcl::TControl* c);

  HRGN region = nullptr;
  double maxTemperature = 0;
  double thresholdTemperature = 0;
  double distance = 0;
  int nearestNumber = 0;
  double nearestDistance = 0;
  vcl::UnicodeString nearestName;
  bool dragging = false;
  int pressX = 0, pressY = 0;
};
