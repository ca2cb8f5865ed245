// One plug-in library of the host's plugins folder, checked for the
// plug-in exports and identified through them.
#pragma once

#include <memory>
#include <string>

#include "win/types.h"

namespace vcl {
class TApplication;
}
struct PluginHostRecord;
class TLogFile;

class TPluginModule {
public:
  ~TPluginModule();
  TPluginModule(const TPluginModule&) = delete;
  TPluginModule& operator=(const TPluginModule&) = delete;

  // The library at that Windows path when it is a plug-in (every export
  // there, both identity texts given); else null and the reason.
  static std::unique_ptr<TPluginModule> Load(const std::u16string& path, TLogFile* log, std::string& why);

  const std::string& ClassGuid() const { return guid_; }
  const std::string& Name() const { return name_; }
  int ResKey() const { return resKey_; }
  int Service(int code, vcl::TApplication** app, PluginHostRecord* host);

private:
  TPluginModule() = default;
  using ServiceFn = int (*)(int, vcl::TApplication**, PluginHostRecord*);
  HMODULE module_ = nullptr;
  ServiceFn service_ = nullptr;
  std::string guid_;
  std::string name_;
  int resKey_ = 0;
};
