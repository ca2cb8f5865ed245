// The outputs of one run, written all or none: a run that fails half-way
// leaves every old file as it was, never a new one beside an old one.
#pragma once

#include <string>
#include <vector>

namespace toolcli {

struct OutputFile {
  std::string path;  // a host path
  std::string bytes;
};

// Each file goes to a temporary file beside its target; the targets are
// replaced only when every one was written whole. False, with the reason
// naming the file, when one could not be written (nothing is replaced then).
bool WriteAllOrNone(const std::vector<OutputFile>& files, std::string& error);

}  // namespace toolcli
