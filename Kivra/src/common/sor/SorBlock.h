// The common part of every trace file block: revision, id header rules,
// measuring and copying through the file form.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "common/sor/SorFile.h"

namespace Quendor::Sor {

// Revisions 100.. are issue 1, 200.. issue 2; the hundreds digit is the major.
constexpr uint16_t kStandardMaxRevision = 209;

class SorBlock {
public:
  SorBlock() = default;
  SorBlock(const SorBlock&) = default;
  SorBlock& operator=(const SorBlock&) = default;
  virtual ~SorBlock() = default;

  virtual uint16_t getMaxRevision() const = 0;
  virtual bool isEmpty() const { return false; }
  virtual std::string getID() const = 0;
  virtual void readBody(SorFile& file, uint16_t revision) = 0;
  virtual void writeBody(SorFile& file, uint16_t revision) const = 0;
  virtual void dump(std::ostream& out) const = 0;
  virtual void onRevisionChanged(uint16_t) {}
  // The stored bytes include the id header.
  virtual bool isRaw() const { return false; }
  // Optional blocks: whether the block counts as present when it holds
  // nothing (a copy takes this over from its source).
  virtual void setPresent(bool) {}

  // A block of a newer major revision than the class knows is skipped.
  void read(SorFile& file, uint16_t revision);
  void write(SorFile& file, uint16_t revision) const;
  // Consumes the id header when it is there.
  void readHeader(SorFile& file);
  uint64_t getSize(uint16_t revision) const;
  void copyTo(SorBlock& target) const;

  uint16_t getRevision() const { return m_Revision; }
  void setRevision(uint16_t revision) { m_Revision = revision; }

protected:
  uint16_t m_Revision = 0;
};

}  // namespace Quendor::Sor
