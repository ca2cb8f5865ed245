/*
 * Keeps a trace stream in a byte vector, with one position shared by reading and writing, and
 * feeds the transferred bytes to the running CRC.
 */
#include "common/sor/MemorySorFile.h"

#include <cstring>

#include "common/sor/SorFileException.h"

namespace Quendor::Sor {

void MemorySorFile::seek(uint64_t position)
{
  // Seeking past the end fills the gap with zeros, so the position stays within the buffer.
  if (position > m_Buffer.size())
    m_Buffer.resize(static_cast<size_t>(position), 0);
  m_Position = position;
}

void MemorySorFile::seekForRead(uint64_t position)
{
  if (position > m_Buffer.size())
    throw SorFileException("File read error");
  m_Position = position;
}

void MemorySorFile::writeBytes(const void* data, size_t length)
{
  if (length == 0)
    return;
  if (m_Position + length > m_Buffer.size())
    m_Buffer.resize(static_cast<size_t>(m_Position + length));
  std::memcpy(m_Buffer.data() + m_Position, data, length);
  m_Position += length;
  updateCrc(data, length);
}

void MemorySorFile::readBytes(void* buffer, size_t length)
{
  // Subtracting from the size, instead of adding length to the position, keeps a huge length from
  // overflowing the check.
  if (m_Position > m_Buffer.size() || m_Buffer.size() - m_Position < length)
    throw SorFileException("File read error");
  if (length == 0)
    return;
  std::memcpy(buffer, m_Buffer.data() + m_Position, length);
  m_Position += length;
  updateCrc(buffer, length);
}

}  // namespace Quendor::Sor
