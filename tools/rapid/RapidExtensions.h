// The connection host's extension calls: one extension host per library
// path, loaded at its first call and kept while the host runs.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RapiExtensionHost.h"
#include "rapi/RapiServer.h"

class RapidExtensions {
public:
  rapi::InvokeReply Invoke(const std::u16string& library, const std::string& function, std::vector<uint8_t> input);

private:
  std::mutex lock_;
  std::map<std::u16string, std::unique_ptr<RapiExtensionHost>> hosts_;
};
