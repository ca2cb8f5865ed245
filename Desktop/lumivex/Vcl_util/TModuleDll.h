// Loads the desktop program's run-time libraries by name: the "auto" and
// "info" modules, the link library and the measurement module.
#pragma once

#include <windows.h>

#include "vcl/UnicodeString.h"

class TOTDR;

using TModuleService = int (*)(int code, void* in, void* out);

// A library named by a settings file is loaded only by a plain file name,
// which then lies inside the program's lib folder.
bool IsPlainLibraryName(const char* name);

class TModuleDll {
public:
  enum TSlot { slAuto, slInfo, slLink, slMeas, slCount };

  // baseFolder with its final '\'.
  explicit TModuleDll(const vcl::UnicodeString& baseFolder);
  TModuleDll(const TModuleDll&) = delete;
  TModuleDll& operator=(const TModuleDll&) = delete;
  ~TModuleDll();

  // A name holding ':' or starting with '\\' is used as it stands.
  vcl::UnicodeString MakePath(const char16_t* subfolder, const vcl::UnicodeString& name) const;
  bool LoadModule(TSlot slot, const vcl::UnicodeString& path, bool showError, bool init);
  bool LoadAuto(const vcl::UnicodeString& name);
  bool LoadInfo(const vcl::UnicodeString& name);
  bool LoadLink(const vcl::UnicodeString& name, TOTDR* instrument);
  bool LoadMeasModule(const vcl::UnicodeString& name, TOTDR* instrument);
  // Frees every library held; safe to run twice.
  void FreeAll();
  void SetUnloadEvent(HANDLE event) { unloadEvent_ = event; }

  HMODULE Handle(TSlot slot) const { return handles_[slot]; }
  TModuleService AutoService() const { return autoService_; }
  TModuleService InfoService() const { return infoService_; }

private:
  vcl::UnicodeString base_;
  HANDLE unloadEvent_ = nullptr;
  HMODULE handles_[slCount] = {};
  TModuleService autoService_ = nullptr;
  TModuleService infoService_ = nullptr;
};
