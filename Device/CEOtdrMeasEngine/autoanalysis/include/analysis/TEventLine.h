// One "Ev" line of an analysis summary: two values and a kind letter.
#pragma once

struct TEventLine {
  double First = 0.0;
  double Second = 0.0;
  char Kind = 0;
};
