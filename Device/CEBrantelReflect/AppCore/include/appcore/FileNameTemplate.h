// Trace file names of the form number, text, wavelength: parsing them,
// building them with the configured delimiter, and finding the next free
// number in a folder; and the names the settings' file-name template makes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mfc/CString.h"

class CCEMorvikReflectConfig;

struct FileNameFields {
  std::optional<uint32_t> number;
  std::optional<CString> text;
  std::optional<uint32_t> wavelength;
};

class FileNameTemplate {
public:
  explicit FileNameTemplate(const CCEMorvikReflectConfig& config) : config_(config) {}

  CString Format(const FileNameFields& fields) const;
  CString FormatNumber(const CString& text, uint32_t number) const;
  CString FormatWavelength(const CString& text, uint32_t wavelength) const;
  CString FormatNumberAndWavelength(const CString& text, uint32_t number, uint32_t wavelength) const;

  static std::optional<FileNameFields> Parse(const CString& name);
  // The file name without its folder and every extension.
  static std::optional<FileNameFields> ParsePath(const CString& path);

  // The folder must exist. extension with its dot (".sor").
  uint32_t HighestNumber(const CString& text, const CString& folder, const CString& extension) const;
  CString MakeNextFileName(const CString& text, const CString& folder, const CString& extension) const;
  std::vector<CString> FindExistingFiles(const CString& folder, const CString& extension) const;

private:
  // The numbered names of the folder with the extension, in directory order.
  static std::vector<FileNameFields> NumberedEntries(const CString& folder, const CString& extension);

  const CCEMorvikReflectConfig& config_;
};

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
