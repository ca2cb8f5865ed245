/*
 * Rewinds a stream's position and CRC together unless the read was committed; the destructor calls
 * restore, so leaving by exception rewinds too.
 */
#include "common/sor/SorFileState.h"

#include "common/sor/SorFileException.h"

namespace Quendor::Sor {

SorFileState::~SorFileState()
{
  try {
    restore();
  } catch (const SorFileException&) {}
}

void SorFileState::save()
{
  m_Crc = m_File.getCrc();
  m_Position = m_File.tell();
}

void SorFileState::restore()
{
  if (m_Committed)
    return;
  m_File.m_Crc = m_Crc;
  m_File.seek(m_Position);
}

}  // namespace Quendor::Sor
