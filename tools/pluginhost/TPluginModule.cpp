/*
 * Loads one plug-in library, looks up its five exports and keeps the identity they give; later
 * calls go through the stored service pointer. Load builds the object first, so an early return
 * destroys it and the destructor releases the library. The plug-in's init gets the log only after
 * every check has passed.
 */
#include "TPluginModule.h"

#include <windows.h>

namespace {

using InitFn = TLogFile* (*)(TLogFile*);
using TextFn = int (*)(char*, unsigned*);
using KeyFn = int (*)();

// An identity text through the plug-in's copy rule: the result is the
// bytes written with the zero, 0 for a buffer too small.
bool QueryText(TextFn query, std::string& text)
{
  char buffer[256] = {};
  unsigned size = sizeof buffer - 1;
  const int written = query(buffer, &size);
  // The count includes the closing zero: a plug-in that writes "Abcd" answers 5 and 4 characters
  // are kept. An answer of 1 is an empty text and is accepted.
  if (written <= 0 || written > static_cast<int>(size) || buffer[written - 1] != '\0')
    return false;
  text.assign(buffer, static_cast<size_t>(written - 1));
  return true;
}

}  // namespace

TPluginModule::~TPluginModule()
{
  if (module_)
    FreeLibrary(module_);
}

std::unique_ptr<TPluginModule> TPluginModule::Load(const std::u16string& path, TLogFile* log, std::string& why)
{
  // std::make_unique cannot reach the private constructor, hence the plain new.
  std::unique_ptr<TPluginModule> plugin(new TPluginModule());
  plugin->module_ = LoadLibraryW(path.c_str());
  if (!plugin->module_) {
    why = "cannot be loaded";
    return nullptr;
  }
  auto init = reinterpret_cast<InitFn>(GetProcAddress(plugin->module_, "_DllInit"));
  auto guid = reinterpret_cast<TextFn>(GetProcAddress(plugin->module_, "_get_plugin_class_guid"));
  auto name = reinterpret_cast<TextFn>(GetProcAddress(plugin->module_, "_get_plugin_name"));
  auto key = reinterpret_cast<KeyFn>(GetProcAddress(plugin->module_, "_get_plugin_res_key"));
  plugin->service_ = reinterpret_cast<ServiceFn>(GetProcAddress(plugin->module_, "_ServiceFunction"));
  if (!init || !guid || !name || !key || !plugin->service_) {
    why = "lacks a plug-in export";
    return nullptr;
  }
  if (!QueryText(guid, plugin->guid_) || !QueryText(name, plugin->name_)) {
    why = "gives no identity";
    return nullptr;
  }
  plugin->resKey_ = key();
  init(log);
  return plugin;
}

int TPluginModule::Service(int code, vcl::TApplication** app, PluginHostRecord* host)
{
  return service_(code, app, host);
}
