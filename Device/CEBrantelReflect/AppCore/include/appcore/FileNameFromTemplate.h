// The names the settings' file-name template makes.
#pragma once

#include <array>
#include <cstdint>

#include "appcore/CEMorvikReflectConfig.h"
#include "mfc/CString.h"

// The template as the settings hold it, read at once: a run names its traces
// from its own copy, which changes as the settings would (the pulse width,
// the initial template), while the settings themselves are changed on the
// UI thread.
struct TemplateSnapshot {
  std::array<TemplatePart, tpPartsNum> parts;
  int32_t fiberCounter = 0;
  CString delimiter;
};

TemplateSnapshot ReadTemplateSnapshot(const CCEMorvikReflectConfig& config);

// Folder parts (up to the first file part) joined by backslashes, file parts
// joined by the delimiter; then the stored fibre number moves on by one.
void BuildFileNameFromTemplate(CCEMorvikReflectConfig& config, CString& folder, CString& file);
// The file parts, each followed by the delimiter, then the wavelength; the
// fibre number stays. A template never stored is stored first as the
// initial one (every part in its own row, only the fibre used).
CString BuildTemplateFileName(CCEMorvikReflectConfig& config, unsigned wavelength);
CString BuildTemplateFileName(TemplateSnapshot& snapshot, unsigned wavelength);
// Stores the initial template when none was ever stored, as the name's
// building does.
void EnsureTemplateStored(CCEMorvikReflectConfig& config);
// Names built later carry the pulse width; nothing when the part was never
// stored.
void StoreTemplatePulseWidth(CCEMorvikReflectConfig& config, int pulseWidth);
void StoreTemplatePulseWidth(TemplateSnapshot& snapshot, int pulseWidth);
