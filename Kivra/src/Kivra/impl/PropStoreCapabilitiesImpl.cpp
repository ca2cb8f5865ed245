/*
 * Answers S_FALSE, meaning not writable, whatever property key is asked about.
 */
#include "PropStoreCapabilitiesImpl.h"

STDMETHODIMP PropStoreCapabilitiesImpl::IsPropertyWritable(REFPROPERTYKEY) { return S_FALSE; }
