// The configurator's only contact with the shell extension's code: its COM
// object, asked which features it supports, and the library's
// self-registration exports. Errors are ComWrapperExceptions.
#pragma once

#include <cstdint>
#include <string>

#include "ComWrapperException.h"

// The supported-feature bits the extension's object reports.
enum KivraFeature : uint32_t {
  kFeatureInfotips = 1,
  kFeatureIcons = 2,
  kFeatureThumbnails = 4,
  kFeaturePropertyPages = 8,
  kFeatureColumns = 16,
  kFeatureProperties = 64,
  kFeaturePreview = 128,
};

class ComWrapper {
public:
  ComWrapper() = default;
  ~ComWrapper();
  ComWrapper(const ComWrapper&) = delete;
  ComWrapper& operator=(const ComWrapper&) = delete;

  // Creates the extension's object and reads its feature mask; false when
  // the class is not registered.
  bool Create();
  uint32_t Features() const { return features_; }
  // GUI mode: Create, offering to register a library when the class is not
  // registered; errors shown in a box. False when the object is not there.
  bool Ensure();
  // The question, then the open-file dialog until a library registers or
  // the user cancels.
  bool OfferRegistration();

  // The library's DllRegisterServer / DllUnregisterServer: its HRESULT, or
  // the system error of a load or look-up that failed.
  uint32_t RegisterDll(const std::u16string& path);
  uint32_t UnregisterDll(const std::u16string& path);
  // As above; a non-zero result throws with the path and the DLL's own text.
  void Register(const std::u16string& path);
  void Unregister(const std::u16string& path);
  const std::string& LastDllError() const { return lastDllError_; }

private:
  uint32_t CallDll(const std::u16string& path, const char* exportName, const char* lookupFailure);

  uint32_t features_ = 0;
  bool comInitialised_ = false;
  std::string lastDllError_;
};

// The process-wide counted COM initialisation.
void TakeComInitialisation();
void ReleaseComInitialisation();
