// The frame both desktop link libraries share: at load it keeps the module
// handle, its own file name and FileVersion text and creates the
// identification object; at unload it deletes it.
#pragma once

#include <windows.h>

#include <string>

#include "link/TIdentDevCom.h"

class LinkLibraryFrame {
public:
  void Attach(HMODULE module);
  void Detach();

  // With no destination: the FileVersion length + 1. Otherwise copies
  // min(length + 1, size) bytes (the terminator only when it fits) and
  // returns the number copied.
  int GetModuleVersion(char* destination, int size) const;
  // The identification object; created on first use when the library was
  // loaded without its entry being called.
  TIdentDevCom& Identity();
  // The GetDevInfo export: the identification record read over the port in
  // its desktop form; whatever throws reports no type byte.
  int GetDevInfo(TPort* port, uint8_t* record);

  const std::string& FileName() const { return fileName_; }
  const std::string& FileVersion() const { return fileVersion_; }

private:
  HMODULE module_ = nullptr;
  std::string fileName_;
  std::string fileVersion_;
  std::unique_ptr<TIdentDevCom> identity_;
};

// The one frame of the library that links this.
LinkLibraryFrame& LinkFrame();
