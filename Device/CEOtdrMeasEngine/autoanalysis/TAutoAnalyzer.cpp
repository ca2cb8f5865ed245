#include "analysis/TAutoAnalyzer.h"

// TTH's constructor sets the default thresholds.
TAutoAnalyzer::TAutoAnalyzer() : Thresholds("ThresH.ini") {}
