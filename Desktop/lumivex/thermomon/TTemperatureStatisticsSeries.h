// The chart of the statistics: the maximum temperature of each chosen
// temperature trace against its measurement time, each point labelled with
// its values and time; saved as a picture and a text table.
#pragma once

#include <memory>
#include <vector>

#include "TTemperatureStatisticsSetupDlg.h"
#include "vcl/TAction.h"
#include "vcl/TActionList.h"
#include "vcl/TBitmap.h"
#include "vcl/TChart.h"
#include "vcl/TForm.h"
#include "vcl/TLineSeries.h"
#include "vcl/TPopupMenu.h"
#include "vcl/TRotateLabel.h"

// The bottom axis of a time span: its ends and step (date-times, days).
struct TStatisticsTimeAxis {
  double minimum = 0;
  double maximum = 0;
  double increment = 0;
  // For records from first to last (sorted); today without records.
  static TStatisticsTimeAxis For(const TRefFilePropertiesList& records, double today);
};

class TTemperatureStatisticsSeries : public vcl::TForm {
public:
  // The records stay the caller's: read, never changed or deleted.
  TTemperatureStatisticsSeries(vcl::TComponent* owner, const TRefFilePropertiesList* records);
  ~TTemperatureStatisticsSeries() override;

  void TemperaturePlotAfterDraw(vcl::TObject* sender);
  // The chart as it is now, drawn into the bitmap (not copied from the
  // screen, where other windows may cover it).
  void CaptureChart();
  // False, with the error shown, when the picture cannot be written.
  bool SaveBitmap(const vcl::UnicodeString& fileName);
  // False, with a message, when the text cannot be written.
  bool SaveText(const vcl::UnicodeString& fileName);
  void actSaveSeriesExecute(vcl::TObject* sender);
  // Both files of a name the user chose: .bmp and .txt beside each other.
  void SaveSeries(const vcl::UnicodeString& fileName);

  vcl::TChart* TemperaturePlot;
  vcl::TLineSeries* Series1;
  vcl::TActionList* ActionList;
  vcl::TAction* actSaveSeries;
  vcl::TPopupMenu* PlotMenu;
  vcl::TBitmap* Bitmap() const { return bitmap.get(); }
  vcl::TRotateLabel* ValueLabel(int i) const { return labels[static_cast<size_t>(i)].value; }
  vcl::TRotateLabel* TimeLabel(int i) const { return labels[static_cast<size_t>(i)].time; }

  // One line of the text table.
  static vcl::UnicodeString TextLine(const TRefFileProperties& record);

private:
  struct PointLabels {
    vcl::TRotateLabel* value;
    vcl::TRotateLabel* time;
  };
  const TRefFilePropertiesList* records;
  std::vector<PointLabels> labels;
  std::unique_ptr<vcl::TBitmap> bitmap;
};
