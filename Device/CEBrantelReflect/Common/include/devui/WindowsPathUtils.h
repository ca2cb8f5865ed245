// Stateless operations on the instrument's paths: what a path names, its
// root and components, joining names and extensions, walking up to the
// nearest existing folder. The backslash is the separator; a slash is taken
// as one on input.
#pragma once

#include <afxwin.h>

#include <vector>

class CWindowsPathUtils {
public:
  CWindowsPathUtils() = delete;

  static CString NormalizeSeparators(const CString& path);

  static bool IsExistentPath(const CString& path);
  static bool IsExistentFile(const CString& path);
  static bool IsExistentDirectory(const CString& path);

  static bool IsAbsolutePath(const CString& path);
  static bool IsRelativePath(const CString& path);
  static CString GetPathRoot(const CString& path);
  static std::vector<CString> GetPathComponents(const CString& path);

  static bool EndsWithPathSeparator(const CString& path);
  static CString RemoveTrailingSeparator(const CString& path);
  static CString MakeAbsolutePath(const CString& path);
  static CString GetParentDirectory(const CString& path);

  static CString GetLastPathComponent(const CString& path);
  static CString GetFileName(const CString& path);
  // Lower case, after the first dot of the name: "sor.pdf" of trace.sor.pdf.
  static CString GetFileExtensions(const CString& path);
  // Lower case, after the last dot: "pdf" of trace.sor.pdf.
  static CString GetFileExtension(const CString& path);
  static CString GetFileNameWithoutExtensions(const CString& path);
  static CString GetFileNameWithoutExtension(const CString& path);

  static CString AppendFileName(const CString& directory, const CString& name);
  static CString AppendRelativePath(const CString& base, const CString& relativePath);
  static CString AddExtension(const CString& path, const CString& extensionWithoutDot);

  // The path or its closest existing ancestor, without trailing separator;
  // empty when nothing below the root exists.
  static CString GetNearestExistingDirectory(const CString& path);
  static bool CreateDirectoryRecursively(const CString& path);
};
