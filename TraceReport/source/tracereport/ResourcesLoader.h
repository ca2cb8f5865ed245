// The caption source of one report builder: its own caption library when it
// has one, else the process-wide one.
#pragma once

#include <memory>
#include <string>

namespace treport {

class ResourcesLoader {
public:
  ResourcesLoader();
  ~ResourcesLoader();

  ResourcesLoader(const ResourcesLoader&) = delete;
  ResourcesLoader& operator=(const ResourcesLoader&) = delete;

  // Replaces the builder's own library (the old one is released even when
  // the new one fails); whether the builder has one afterwards.
  bool LoadResourceDll(const char* utf8Path);
  // The caption as UTF-8 (at most 511 characters); ResourceException when
  // no library is loaded or it lacks the id.
  std::string GetString(unsigned id) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace treport
