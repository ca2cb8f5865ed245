// A trace window as the temperature monitoring sees it: its traces (the
// first decides its kind), its caption, the automatic save, and the word
// that it closes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TRef.h"

class TfrmChild {
public:
  TfrmChild() = default;
  ~TfrmChild();
  TfrmChild(const TfrmChild&) = delete;
  TfrmChild& operator=(const TfrmChild&) = delete;

  TRef* AddRef(std::unique_ptr<TRef> ref);
  int RefCount() const { return static_cast<int>(refs.size()); }
  TRef* Ref(int i) const { return refs[static_cast<size_t>(i)].get(); }
  bool IsTemperatureWindow() const { return !refs.empty() && refs[0]->Kind() == "TC"; }

  // Saves the window's own traces under path (no extension): "_T" for a
  // temperature window, then "_<wavelength>.sor" per trace, a temperature
  // trace without the wavelength. False when a file could not be written.
  bool SaveAutomationTrace(const std::string& path);

  std::string Caption;
  // Run when the window goes, so that nothing keeps pointing at it.
  std::function<void(TfrmChild*)> OnClosing;

private:
  std::vector<std::unique_ptr<TRef>> refs;
};
