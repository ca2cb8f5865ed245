// The part every interface implementation of the extension object shares
// (a virtual base, one per object): the mask of the features the object
// serves.
#pragma once

#include <cstdint>

#include "win/hresult.h"

// Feature bits of the mask, as the configurator switches them.
enum KivraFeature : int32_t {
  FeatureInfoTips = 1,
  FeatureIcons = 2,
  FeatureThumbnails = 4,
  FeaturePropertyPages = 8,
  FeatureColumns = 16,
  FeaturePropertyStore = 64,
  FeaturePreview = 128,
};

class ShellExtBase {
public:
  virtual ~ShellExtBase() = default;
  virtual HRESULT FinalConstruct() { return S_OK; }
  virtual void FinalRelease() {}

  void addFeature(int32_t feature) { m_Features |= feature; }
  int32_t getFeatures() const { return m_Features; }

private:
  int32_t m_Features = 0;
};
