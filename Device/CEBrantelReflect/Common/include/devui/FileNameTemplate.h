// Trace file names of the form number, text, wavelength: parsing them,
// building them with the configured delimiter, and finding the next free
// number in a folder.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mfc/CString.h"

class CKeyboardSettings;

struct FileNameFields {
  std::optional<uint32_t> number;
  std::optional<CString> text;
  std::optional<uint32_t> wavelength;
};

class FileNameTemplate {
public:
  explicit FileNameTemplate(const CKeyboardSettings& settings) : settings_(settings) {}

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

  const CKeyboardSettings& settings_;
};
