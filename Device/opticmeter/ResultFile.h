// The power meter's result files: one JSON object whose member "OLTS" holds
// an array of readings, every value a string; texts in code page 1251 with
// the bytes outside printable ASCII written as \u00XX escapes.
#pragma once

#include <boost/property_tree/ptree.hpp>
#include <optional>
#include <string>
#include <vector>

#include "PMResult.h"

using ResultTree = boost::property_tree::ptree;

ResultTree ResultToPtree(const PMResult& result);
bool ResultFromPtree(const ResultTree& tree, PMResult& result);

// The whole file's text, as it is written.
std::string ResultFileText(const std::vector<PMResult>& results);
// Written beside the target and renamed over it; false when the file could
// not be written (the target is then untouched).
bool WriteResultFile(const CString& path, const std::vector<PMResult>& results);
// The parsed file, with the escaped bytes turned back into bytes; nothing
// when the file cannot be read or is no JSON document.
std::optional<ResultTree> ReadResultFile(const CString& path);
std::optional<ResultTree> ParseResultText(const std::string& text);

// The entries of the "OLTS" array in file order (empty when it is missing).
std::vector<const ResultTree*> ResultEntries(const ResultTree& root);
// The valid readings among them.
std::vector<PMResult> ValidResults(const ResultTree& root);

// The summary shown while browsing, appended to text; false when the file
// has no entries or its first entry is invalid.
bool DescribeResultTree(const ResultTree& root, CString& text);
