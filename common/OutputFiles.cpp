#include "toolcli/OutputFiles.h"

#include <cstdio>
#include <memory>

#include "standin/replacing_file.h"

namespace toolcli {

bool WriteAllOrNone(const std::vector<OutputFile>& files, std::string& error)
{
  std::vector<std::unique_ptr<win::ReplacingFile>> staged;
  for (const OutputFile& file : files) {
    staged.push_back(std::make_unique<win::ReplacingFile>(file.path));
    win::ReplacingFile& out = *staged.back();
    // Flushed here, so that a full disk shows before any target is replaced.
    if (!out.Stream() || !out.Write(file.bytes.data(), file.bytes.size()) || std::fflush(out.Stream()) != 0) {
      error = out.Error().empty() ? "cannot write " + file.path : out.Error();
      return false;  // the temporary files go with their objects
    }
  }
  for (size_t i = 0; i < staged.size(); ++i)
    if (!staged[i]->Commit()) {
      error = staged[i]->Error().empty() ? "cannot write " + files[i].path : staged[i]->Error();
      return false;
    }
  return true;
}

}  // namespace toolcli
