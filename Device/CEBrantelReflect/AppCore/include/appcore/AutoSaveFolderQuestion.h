// The missing autosave folder: the user creates it or switches autosaving
// off.
#pragma once

#include <afxwin.h>

class CCEMorvikReflectConfig;

// "AutoSavingEnabled" goes off first; the folder is created (its missing
// parents too) when the user asks for it, and autosaving is on again only
// when that worked. True when autosaving stays on.
bool OfferToCreateAutoSaveFolder(CCEMorvikReflectConfig& config, const CString& folder);
