/*
 * Implements the trace file stream over a std::fstream that is opened either for reading or for
 * writing. Reads and writes move the stream position and feed the bytes to the running CRC, while
 * seeks leave the CRC alone. Failures to open, read or write surface as SorFileException. A writer
 * should end with close(), because the destructor cannot report data that did not reach the disk.
 */
#include "common/sor/DiskSorFile.h"

#include "common/sor/SorFileException.h"
#include "standin/path.h"

namespace Quendor::Sor {

DiskSorFile::DiskSorFile(const std::u16string& path, bool forWriting) : DiskSorFile(win::ToHostPath(path), forWriting)
{}

DiskSorFile::DiskSorFile(const std::filesystem::path& hostPath, bool forWriting) : m_Writing(forWriting)
{
  // Opening for writing empties an existing file at once.
  const auto mode = std::ios::binary | (forWriting ? std::ios::out | std::ios::trunc : std::ios::in);
  m_Stream.open(hostPath, mode);
  if (!m_Stream.is_open())
    throw SorFileException("File open error");
  if (!forWriting) {
    m_Stream.seekg(0, std::ios::end);
    const std::streamoff end = m_Stream.tellg();
    // A source that cannot tell its end gets kUnknownLength. The failed query would also leave the
    // stream in a failed state, hence the clear() before going back to the start.
    m_Length = end < 0 ? kUnknownLength : static_cast<uint64_t>(end);
    m_Stream.clear();
    m_Stream.seekg(0);
  }
}

DiskSorFile::~DiskSorFile()
{
  if (m_Stream.is_open())
    m_Stream.close();
}

bool DiskSorFile::close()
{
  // A second call returns false, since the stream is already closed.
  if (!m_Stream.is_open())
    return false;
  m_Stream.flush();
  const bool good = !m_Stream.fail();
  m_Stream.close();
  return good && !m_Stream.fail();
}

void DiskSorFile::seek(uint64_t position)
{
  // Seeking does nothing on a stream in a failed state, so an earlier short read must be cleared
  // first.
  m_Stream.clear();
  if (m_Writing)
    m_Stream.seekp(static_cast<std::streamoff>(position));
  else
    m_Stream.seekg(static_cast<std::streamoff>(position));
}

void DiskSorFile::seekForRead(uint64_t position)
{
  m_Stream.clear();
  m_Stream.seekg(0, std::ios::end);
  const std::streamoff end = m_Stream.tellg();
  // A position equal to the end is accepted; a read of one or more bytes from there then fails.
  if (end < 0 || position > static_cast<uint64_t>(end))
    throw SorFileException("File read error");
  m_Stream.seekg(static_cast<std::streamoff>(position));
}

uint64_t DiskSorFile::bytesLeft()
{
  if (m_Writing || m_Length == kUnknownLength)
    return kUnknownLength;
  // A stream that failed delivers nothing more until it is positioned anew.
  const std::streamoff position = m_Stream.tellg();
  if (position < 0 || static_cast<uint64_t>(position) >= m_Length)
    return 0;
  return m_Length - static_cast<uint64_t>(position);
}

uint64_t DiskSorFile::tell()
{
  const std::streamoff position = m_Writing ? m_Stream.tellp() : m_Stream.tellg();
  return position < 0 ? 0 : static_cast<uint64_t>(position);
}

void DiskSorFile::writeBytes(const void* data, size_t length)
{
  m_Stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
  if (m_Stream.fail() || m_Stream.bad())
    throw SorFileException("File write error");
  // Reached after a successful write, so bytes of a failed one do not enter the CRC.
  updateCrc(data, length);
}

void DiskSorFile::readBytes(void* buffer, size_t length)
{
  m_Stream.read(static_cast<char*>(buffer), static_cast<std::streamsize>(length));
  // A short read throws too, though part of the buffer may already be overwritten.
  if (m_Stream.fail() || m_Stream.bad() || static_cast<size_t>(m_Stream.gcount()) != length)
    throw SorFileException("File read error");
  updateCrc(buffer, length);
}

}  // namespace Quendor::Sor
