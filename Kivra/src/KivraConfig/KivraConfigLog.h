// The configurator's log: each line opens the file for appending, writes
// "YYYY.MM.DD hh:mm:ss : text" in local time and closes it again, so the
// file can be read while the program runs. A file that cannot be opened
// loses the line silently; an empty path is logging off.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

class KivraConfigLog {
public:
  void setPath(std::filesystem::path path) { m_Path = std::move(path); }
  const std::filesystem::path& getPath() const { return m_Path; }
  void line(const std::string& text) const;

  // The stamp of a local time, as every line begins.
  static std::string stamp(const std::tm& local);

private:
  std::filesystem::path m_Path;
};

// The text of a COM failure as the error report gives it:
// "text, code 126 (0x7e)".
std::string comErrorText(const std::string& text, uint32_t code);
