// One direction of the trace view grid: its lines, drawn dash by dash, and
// the numbers written beside them.
#pragma once

#include <functional>
#include <vector>

#include <vcl.h>

class TGridLines : public TPersistent {
public:
  TGridLines();

  void Assign(TPersistent* Source) override;

  long double CalculateInterval(int length);
  void DrawHorLine(TCanvas* canvas, int x1, int x2, int y);
  void DrawVertLine(TCanvas* canvas, int x, int y1, int y2);
  void PaintHorizontal(TCanvas* canvas, TRect rect, int offset, bool savePen);
  void PaintVertical(TCanvas* canvas, TRect rect, int offset, bool savePen);
  void PaintHorizontalGradMarks(TCanvas* canvas, int top, int bottom, int x, double first, double last, int offset,
                                bool save);
  void PaintVerticalGradMarks(TCanvas* canvas, int left, int right, int y, double first, double last, int offset,
                              bool save);
  virtual void DrawTextA(TCanvas* canvas, int x, int y, const UnicodeString& text);
  // Where the numbers of PaintVerticalGradMarks (alongX) or
  // PaintHorizontalGradMarks with the same arguments are written.
  std::vector<TRect> GradMarkRects(TCanvas* canvas, int from, int to, int at, double first, double last, int offset,
                                   bool alongX);

  void SetPen(TPen* pen) { Pen.Assign(pen); }
  void SetGradMarkFont(TFont* font) { GradMarkFont.Assign(font); }

  // Decimals of the labels for the value between neighbouring lines.
  static int LabelDecimals(double step);
  // The label text of a value.
  static UnicodeString LabelText(double value, int decimals);

  bool DrawBorder = false;
  bool FixedInterval = false;
  int Interval = 1;
  int LinesCount = 9;
  int MarksCount = 49;
  bool NegativeMarks = true;
  int MarksSize = 2;
  TPen Pen;
  TFont GradMarkFont;
  // The rim drawn round each label; clNone: none.
  TColor LabelHalo = clNone;
  bool Visible = true;

private:
  // Counts below 0 count as none.
  int Lines() const { return LinesCount < 0 ? 0 : LinesCount; }
  int Marks() const { return MarksCount < 0 ? 0 : MarksCount; }
  void DrawMarks(TCanvas* canvas, int from, int to, int at, bool horizontal);
  void PaintLines(TCanvas* canvas, TRect rect, int offset, bool savePen, bool horizontal);
  // alongX: labels beside vertical lines, written on row `at`.
  void PaintGradMarks(TCanvas* canvas, int from, int to, int at, double first, double last, int offset, bool alongX);
  // Each number's top-left corner and text.
  void ForEachGradMark(int from, int to, int at, double first, double last, int offset, bool alongX,
                       const std::function<void(int x, int y, const UnicodeString& text)>& mark);
};
