// The version resource of the program's own executable, read once.
#pragma once

#include <string>
#include <vector>

class FileVersionInfo {
public:
  FileVersionInfo();
  bool valid() const { return m_Valid; }
  // The string value of the block's first translation; empty when absent.
  std::u16string stringValue(const std::u16string& name) const;

private:
  bool m_Valid = false;
  std::vector<unsigned char> m_Block;
  std::u16string m_ModulePath;
  std::u16string m_StringPrefix;
};
