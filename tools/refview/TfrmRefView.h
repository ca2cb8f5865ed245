// A window with one trace view box showing one trace file: the curve drawn
// per pixel column, grid with labels, five markers to drag, zoom and scroll
// by keys.
#pragma once

#include <memory>
#include <vector>

#include <vcl.h>

#include "TRefBox.h"

class TfrmRefView : public TForm {
public:
  TfrmRefView(TComponent* AOwner, const UnicodeString& fileName);

  TRefBox* RefBox = nullptr;
  TLabel* lblStatus = nullptr;

private:
  bool LoadTrace(const UnicodeString& fileName);
  void DrawTrace(TObject* Sender);
  int ValueAt(long position) const;
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ShowStatus();

  // Levels as view values (1/1000 dB, larger lower) at every point; the
  // position of point i is i × spacing (1e-5 km).
  std::vector<int> values_;
  double spacing_ = 1;
};
