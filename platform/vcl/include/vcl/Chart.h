// The chart: a control with axes and line series.
#pragma once

#include "vcl/TChart.h"
#include "vcl/TChartAxis.h"
#include "vcl/TChartAxisTitle.h"
#include "vcl/TChartLegend.h"
#include "vcl/TChartPen.h"
#include "vcl/TChartSeries.h"
#include "vcl/TChartTitle.h"
#include "vcl/TChartValueList.h"
#include "vcl/TCustomSeries.h"
#include "vcl/TFastLineSeries.h"
#include "vcl/TLineSeries.h"
#include "vcl/TSeriesMarks.h"
#include "vcl/TSeriesPointer.h"
