/*
 * Moves the landmark list to and from a SorFile as a 16-bit count followed by the landmarks, each
 * of which handles its own fields.
 */
#include "common/sor/SorBlockLinkParameters.h"

namespace Quendor::Sor {

void SorBlockLinkParameters::readBody(SorFile& file, uint16_t revision)
{
  m_ReadFromFile = true;
  uint16_t count = 0;
  file.read(count);
  landmarks.clear();
  for (uint16_t i = 0; i < count; ++i) {
    landmarks.emplace_back();
    landmarks.back().read(file, revision);
  }
  // Derived from the landmarks just read. writeBody takes LMN from the landmarks, so a change to
  // this list alone does not reach the file.
  m_LandmarkNumbers.clear();
  for (const auto& landmark : landmarks)
    m_LandmarkNumbers.push_back(landmark.LMN);
}

void SorBlockLinkParameters::writeBody(SorFile& file, uint16_t revision) const
{
  const auto count = static_cast<uint16_t>(landmarks.size());
  file.write(count);
  for (uint16_t i = 0; i < count; ++i)
    landmarks[i].write(file, revision);
}

void SorBlockLinkParameters::dump(std::ostream& out) const
{
  out << "Link Parameters Block" << std::endl;
  for (const auto& landmark : landmarks)
    landmark.dump(out);
}

}  // namespace Quendor::Sor
