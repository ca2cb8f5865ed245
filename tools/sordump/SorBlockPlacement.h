// Whether a trace file's blocks lie where its Map places them: from the
// second issue on every block begins with its identifier. The two dump
// tools read a file through different models and give their verdict by
// this one rule, so that they never disagree on a file whose blocks were
// cut, shifted or repeated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SorListedBlock {
  std::string id;
  uint64_t size = 0;
};

// The identifier of the first listed block that does not begin with it
// where the Map (of mapSize bytes at the file's start, of the given
// revision) places it; empty when all do or the issue has no identifiers.
std::string FirstMisplacedBlock(const std::vector<uint8_t>& file, uint16_t mapRevision, uint64_t mapSize,
                                const std::vector<SorListedBlock>& blocks);
