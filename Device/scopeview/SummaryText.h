// The summary as the text of a capture's description, read back, and the
// result text the file manager shows.
#pragma once

#include <string>

#include <afx.h>
#include "InspectionSummary.h"

// Empty for a summary that is not valid.
std::string SummaryText(const InspectionSummary& summary);
// The exact inverse of SummaryText; a text of fewer than 26 words gives a
// summary that is not valid.
InspectionSummary ParseSummaryText(const std::string& text);
// "No Info" for a summary that is not valid, else the per-zone table.
CString FormatResultText(const InspectionSummary& summary);
