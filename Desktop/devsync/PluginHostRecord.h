// The host's record lent to the plug-in for one service call: the plug-in
// reads only the notification method pointer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vcl {
class AnsiString;
}

// The host's method: its object first, then the code, a pointer to the
// value and a pointer to a pointer to a heap text that lives for the call.
using TPluginNotifyFunction = void (*)(void* object, int32_t code, int32_t* value, vcl::AnsiString** name);

struct PluginHostRecord {
  uint8_t hostData[16];
  TPluginNotifyFunction Notify;
  void* NotifyObject;
};

static_assert(offsetof(PluginHostRecord, Notify) == 16);
static_assert(offsetof(PluginHostRecord, NotifyObject) == 24);

// The notification after a file was put into the host's share folder.
constexpr int32_t kNotifyFileLoaded = 5;
constexpr int32_t kNotifyFileLoadedValue = 55;
