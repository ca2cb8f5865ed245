// The property handler's answer that no property is writable.
#pragma once

#include "Kivra/ShellExtBase.h"
#include "win/propsys.h"

class PropStoreCapabilitiesImpl : public IPropertyStoreCapabilities, public virtual ShellExtBase {
public:
  STDMETHOD(IsPropertyWritable)(REFPROPERTYKEY key) override;
};
