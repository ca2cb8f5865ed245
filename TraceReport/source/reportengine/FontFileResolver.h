// The font files the PDF writer uses. It embeds fonts as CID TrueType with
// the identity encoding, so only TrueType outlines will do: a machine's
// font lookup can offer CFF or Type 1 files for the same family, and those
// are refused before the PDF library sees them.
#pragma once

#include <string>
#include <vector>

namespace rengine::impl {

// Why a file cannot serve as the writer's font; empty when it can.
std::string WhyFontFileUnusable(const std::string& path);

// The first usable file for a family: the project's font configuration
// (or the one FONTCONFIG_FILE names) in its order, then the staged fonts.
// Each refused candidate is logged once. Empty when nothing is usable.
std::string ResolveFontFile(const std::string& family);

// The candidates in the order they are tried, usable or not (for tests
// and diagnostics).
std::vector<std::string> FontFileCandidates(const std::string& family);

}  // namespace rengine::impl
