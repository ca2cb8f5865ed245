// The small panel over the trace box of a temperature trace window: the
// hottest temperature of the visible part, its distance and where it lies
// from the nearest key event. It only displays.
#pragma once

#include "vcl/TFrame.h"
#include "vcl/TImage.h"
#include "vcl/TLabel.h"
#include "vcl/TPanel.h"
#include "vcl/TSpeedButton.h"
#include "vcl/Types.h"

// Posted to the main form when the user closes the tip.
constexpr UINT WM_BALLOON_CLOSED = WM_USER + 33;

class TBalloonTip : public vcl::TFrame {
public:
  // The trace box: owner and parent.
  explicit TBalloonTip(vcl::TWinControl* box);
  ~TBalloonTip() override;

  void SetTemperature(double t);
  // No temperature could be computed for the part shown.
  void SetNoTemperature();
  void SetDistance(double km);
  void SetReferenceNumber(int number);
  void SetReferenceOffset(double km);
  void SetReferenceName(const vcl::UnicodeString& name);
  void SetAnchorRect(const vcl::TRect& r) { anchor = r; }
  vcl::TRect AnchorRect() const { return anchor; }

  vcl::TPanel* InfoPanel;
  vcl::TImage* InfoImage;
  vcl::TLabel* Label1;
  vcl::TLabel* lblTemperature;
  vcl::TLabel* lblDistance;
  vcl::TLabel* lblNearestEvent;
  vcl::TSpeedButton* CloseBtn;

  void CloseBtnClick(vcl::TObject* sender);

private:
  void UpdateReferenceText();

  double temperature = 0;
  double distance = 0;
  double referenceOffset = 0;
  int referenceNumber = 0;
  vcl::UnicodeString referenceName;
  vcl::TRect anchor;
};
