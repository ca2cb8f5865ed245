// The registry's hive file was changed by other means than the registry
// API (a copy put in place, bytes written by a test): every process reads it
// again at its next call (see win/registry.h).
#pragma once

namespace win {

void RegistryFileChanged();

}  // namespace win
