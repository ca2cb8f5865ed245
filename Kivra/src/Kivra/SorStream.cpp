/*
 * Maps the trace file operations onto a COM stream. Transfers are all or nothing: a failed call or
 * a short count throws SorFileException, and only complete ones enter the running CRC.
 */
#include "SorStream.h"

#include <limits>

#include "common/sor/SorFileException.h"

using Quendor::Sor::SorFileException;

void SorStream::seek(uint64_t position)
{
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  if (FAILED(m_Stream->Seek(to, STREAM_SEEK_SET, nullptr)))
    throw SorFileException("File seek error");
}

uint64_t SorStream::tell()
{
  LARGE_INTEGER none;
  none.QuadPart = 0;
  ULARGE_INTEGER at;
  at.QuadPart = 0;
  if (FAILED(m_Stream->Seek(none, STREAM_SEEK_CUR, &at)))
    throw SorFileException("Get file position error");
  return static_cast<uint32_t>(at.QuadPart);
}

void SorStream::writeBytes(const void* data, size_t length)
{
  ULONG written = 0;
  // The length is checked before the cast, which would otherwise cut it to a ULONG.
  if (length > std::numeric_limits<ULONG>::max() ||
      FAILED(m_Stream->Write(data, static_cast<ULONG>(length), &written)) || written != length)
    throw SorFileException("File write error");
  updateCrc(data, length);
}

void SorStream::readBytes(void* buffer, size_t length)
{
  ULONG read = 0;
  // A stream may report success at its end with fewer bytes, so the count is compared as well.
  if (length > std::numeric_limits<ULONG>::max() || FAILED(m_Stream->Read(buffer, static_cast<ULONG>(length), &read)) ||
      read != length)
    throw SorFileException("File read error");
  updateCrc(buffer, length);
}

uint64_t SorStream::bytesLeft()
{
  STATSTG stat{};
  LARGE_INTEGER none;
  none.QuadPart = 0;
  ULARGE_INTEGER at;
  at.QuadPart = 0;
  if (FAILED(m_Stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(m_Stream->Seek(none, STREAM_SEEK_CUR, &at)))
    return kUnknownLength;
  // A position past the end gives 0 rather than an unsigned wrap: size 100 at position 120 leaves
  // 0, at 30 leaves 70.
  return stat.cbSize.QuadPart > at.QuadPart ? stat.cbSize.QuadPart - at.QuadPart : 0;
}
