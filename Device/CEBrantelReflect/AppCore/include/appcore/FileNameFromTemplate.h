// The names the settings' file-name template makes.
#pragma once

#include "mfc/CString.h"

class CCEMorvikReflectConfig;

// Folder parts (up to the first file part) joined by backslashes, file parts
// joined by the delimiter; then the stored fibre number moves on by one.
void BuildFileNameFromTemplate(CCEMorvikReflectConfig& config, CString& folder, CString& file);
// The file parts, each followed by the delimiter, then the wavelength; the
// fibre number stays. A template never stored is stored first as the
// initial one (every part in its own row, only the fibre used).
CString BuildTemplateFileName(CCEMorvikReflectConfig& config, unsigned wavelength);
// Names built later carry the pulse width; nothing when the part was never
// stored.
void StoreTemplatePulseWidth(CCEMorvikReflectConfig& config, int pulseWidth);
