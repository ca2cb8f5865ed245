// The instrument's font files kept in step with the installer's: compared
// by name and CRC-16, with the copies and deletions done by steps inserted
// behind the check; fonts already on the device are changed within a
// restart of the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "InstallTask.h"

class DeviceAgent;
class TaskRunner;
struct CopyList;

// The device's fonts folder while the device restarts.
inline constexpr char16_t kRestartFontsFolder[] = u"\\Hard Disk\\@Fonts";

class CResource {
public:
  explicit CResource(std::u16string path);
  virtual ~CResource() = default;
  virtual uint16_t Checksum() = 0;
  const std::u16string& Path() const { return path_; }
  const std::u16string& Name() const { return name_; }

private:
  std::u16string path_;
  std::u16string name_;
};

// A desktop file: CRC-16/CCITT-FALSE over its contents.
class CLocalResource : public CResource {
public:
  using CResource::CResource;
  uint16_t Checksum() override;
};

// A device file: the agent's checksum of it.
class CRemoteResource : public CResource {
public:
  CRemoteResource(std::u16string path, DeviceAgent& agent) : CResource(std::move(path)), agent_(agent) {}
  uint16_t Checksum() override;

private:
  DeviceAgent& agent_;
};

class CResourceList {
public:
  virtual ~CResourceList() = default;
  virtual void Add(std::unique_ptr<CResource> resource) { items_.push_back(std::move(resource)); }
  virtual void Remove(size_t index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index)); }
  virtual void Clear() { items_.clear(); }
  virtual size_t Size() const { return items_.size(); }
  CResource& At(size_t index) { return *items_[index]; }

private:
  std::vector<std::unique_ptr<CResource>> items_;
};

// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF, no reflection, no
// final XOR), carried on over further bytes.
uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc = 0xFFFF);

// The files of a device folder (no "." and ".."), added to the list in the
// order found; the list's size.
size_t ListDeviceFolder(const std::u16string& folder, CResourceList& list, DeviceAgent& agent);

// What the font steps share: the installer's font list and the files to
// delete on the device.
struct FontState {
  CResourceList installerFonts;
  std::vector<std::u16string> deleteList;
};

// The queued steps.
TaskRoutine AddFontTask(FontState& fonts, std::u16string path);
// The routines of the steps it inserts come from the same runner, agent and
// lists.
TaskRoutine CheckFontsTask(TaskRunner& runner, DeviceAgent& agent, FontState& fonts, CopyList& copies);
TaskRoutine RegisterFontsTask(TaskRunner& runner, DeviceAgent& agent);
TaskRoutine RenameDeviceTask(TaskRunner& runner);
TaskRoutine DeleteListTask(TaskRunner& runner, FontState& fonts);
