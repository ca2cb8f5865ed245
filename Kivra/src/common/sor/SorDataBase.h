// One trace file in memory: its blocks, read by the Map and written back with
// a fresh map and the checksum last; unknown blocks are kept as raw bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/sor/ReadErrorPolicy.h"
#include "common/sor/SorBlock.h"
#include "common/sor/SorBlockMap.h"
#include "common/sor/SorBlockSpecial.h"

namespace Quendor::Sor {

// The checksum of the file read: the value stored and the CRC-16 of the
// bytes before it, from 0xFFFF and (as some makers store it) from 0.
struct SorChecksumCheck {
  bool present = false;
  uint16_t stored = 0;
  uint16_t computed = 0;
  uint16_t computedFromZero = 0;
  // The Map lists a checksum whose value lies past the end of the file: the
  // file is cut short. The read tolerates it; tools refuse such a file as
  // the trace model of the desktop does.
  bool cutShort = false;
  bool differs() const { return present && stored != computed && stored != computedFromZero; }
};

class SorDataBase {
public:
  SorDataBase() = default;
  SorDataBase(const SorDataBase&) = delete;
  SorDataBase& operator=(const SorDataBase&) = delete;
  virtual ~SorDataBase() = default;

  virtual void onBlocksLoaded() {}

  void read(SorFile& file, const ReadErrorPolicy& policy = getDefaultReadErrorPolicy());
  void read(const std::u16string& path, const ReadErrorPolicy& policy = getDefaultReadErrorPolicy());
  void write(SorFile& file, uint16_t revision) const;
  // Writes a temporary file beside the target and renames it over the
  // target: a failure leaves the old file whole.
  void write(const std::u16string& path) const;
  uint64_t getFileSize() const;
  void assign(const SorDataBase& other);

  SorBlock* getBlock(const std::string& id) const;
  void addBlock(SorBlock& block);
  SorBlockSpecial& addSpecialBlock(const SorBlockSpecial& block);
  void clearSpecialBlocks();

  uint16_t getFileRevision() const { return m_FileRevision; }
  // A mismatch is no read error: many makers store values this reader
  // cannot reproduce.
  const SorChecksumCheck& getChecksumCheck() const { return m_Checksum; }
  const std::vector<SorBlock*>& getBlocks() const { return m_Blocks; }
  SorBlockMap buildMap(uint16_t revision) const;

  static bool isMandatoryBlock(const std::string& id);

private:
  void checkChecksum(SorFile& file, uint64_t mapStart, uint64_t valueAt);

  SorChecksumCheck m_Checksum;
  // A container that was neither read nor assigned writes issue 2.
  uint16_t m_FileRevision = 200;
  std::vector<SorBlock*> m_Blocks;
  std::vector<std::unique_ptr<SorBlockSpecial>> m_SpecialBlocks;
};

}  // namespace Quendor::Sor
