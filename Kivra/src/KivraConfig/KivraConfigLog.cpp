/*
 * Appends time-stamped lines to the log file and formats COM error codes for reports.
 */
#include "KivraConfigLog.h"

#include <cstdint>
#include <cstdio>
#include <fstream>

std::string KivraConfigLog::stamp(const std::tm& local)
{
  char text[96];
  // Years count from 1900 and months from 0: 124 and 0 print as "2024.01".
  std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d : ", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

void KivraConfigLog::line(const std::string& text) const
{
  if (m_Path.empty())
    return;
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  // Binary mode keeps the written "\r\n" from being translated again.
  std::ofstream out(m_Path, std::ios::binary | std::ios::app);
  if (out)
    out << stamp(local) << text << "\r\n";
}

std::string comErrorText(const std::string& text, uint32_t code)
{
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ", code %u (0x%x)", code, code);
  return text + suffix;
}
