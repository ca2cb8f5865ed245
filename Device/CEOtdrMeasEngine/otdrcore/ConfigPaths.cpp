/*
 * Joins path fragments and wraps the wide-character delete and copy calls for char paths. Both
 * wrappers convert through ToWideString first and return 0 without calling the system if that
 * fails.
 */
#include "otdrcore/ConfigPaths.h"

#include <windows.h>

#include <cstring>

TString JoinPath(const char* a, const char* b)
{
  const std::string left = a == nullptr ? "" : a;
  const std::string right = b == nullptr ? "" : b;
  if (right.empty())
    return TString(left.c_str());
  if (left.empty())
    return TString(right.c_str());
  const bool leftEnds = left.back() == '\\' || left.back() == '/';
  const bool rightStarts = right.front() == '\\' || right.front() == '/';
  // "etc/" and "a.ini" give "etc/a.ini"; "etc" and "a.ini" get a backslash between them.
  if (leftEnds || rightStarts)
    return TString((left + right).c_str());
  return TString((left + "\\" + right).c_str());
}

int ToWideString(const char* narrow, std::u16string& wide)
{
  wide.clear();
  // Null or empty text counts as success with an empty result.
  if (narrow == nullptr || narrow[0] == '\0')
    return 1;
  wide = win::MultiByteToWide(CP_OEMCP, narrow);
  if (wide.empty())
    return 0;
  return 1;
}

int DeleteFileNarrow(const char* path)
{
  std::u16string wide;
  if (ToWideString(path, wide) == 0)
    return 0;
  return DeleteFileW(wide.c_str());
}

int CopyFileNarrow(const char* source, const char* target)
{
  std::u16string from;
  std::u16string to;
  if (ToWideString(source, from) == 0 || ToWideString(target, to) == 0)
    return 0;
  // FALSE lets an existing target be overwritten.
  return CopyFileW(from.c_str(), to.c_str(), FALSE);
}
