// The published enumerations of the trace view box.
#pragma once

enum TRefRegime {
  rgNone,
  rgLength,
  rgApprox,
  rgDamping,
  rgReflection,
  rgDeadZone,
  rgORL,
  rgElLog,
  rgElLin,
  rgLengthT,
  rgDampingT,
  rgLandmark,
  rgDampingAver,
};
enum TExtRegime { erNone, erTouchScr };
enum TZoomMode { zmLeft, zmCenter, zmRight, zmScroll };
enum TZoomCommand { zcNone, zcAll, zcInSmall, zcInLarge, zcOutSmall, zcOutLarge };
