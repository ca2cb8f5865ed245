// The floor of an operation on a trace file: the file copied and three
// times the file written onto pages fresh from the system, the least that
// reading it into a model (or writing one out) moves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Median CPU seconds of one such copy and write for file.
double FileFloorSeconds(const std::vector<uint8_t>& file);

// A file to write and its bytes.
using FileText = std::pair<std::filesystem::path, std::string>;

// Median CPU seconds of reading every file of reads whole and writing every
// file of writes once, each through one buffered stream: the least that a
// program reading the one and writing the other moves through the system.
double FilesFloorSeconds(const std::vector<std::filesystem::path>& reads, const std::vector<FileText>& writes);

}  // namespace bench
