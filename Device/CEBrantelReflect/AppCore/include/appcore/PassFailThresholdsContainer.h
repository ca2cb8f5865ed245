// Every named pass/fail set of "etc_gui/pass_fail_thresholds.ini", kept in
// the order of their names' UTF-16 code units, and the observers told when
// the sets change.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "appcore/PassFailThresholds.h"

class PassFailThresholdsContainer;

class CPassFailThresholdsContainerObserver {
public:
  CPassFailThresholdsContainerObserver() = default;
  CPassFailThresholdsContainerObserver(const CPassFailThresholdsContainerObserver&) = delete;
  CPassFailThresholdsContainerObserver& operator=(const CPassFailThresholdsContainerObserver&) = delete;
  virtual ~CPassFailThresholdsContainerObserver() = default;
  virtual void OnThresholdsChanged(PassFailThresholdsContainer& container) = 0;
};

class PassFailThresholdsContainer {
public:
  // The sets are replaced only when the file could be read; true then.
  bool ReadFromDisk(const std::u16string& path);
  // Written to a temporary file that then replaces the old one.
  bool WriteToDisk(const std::u16string& path) const;

  size_t GetThresholdsNum() const { return sets_.size(); }
  const PassFailThresholds& GetThresholds(size_t index) const;
  const std::u16string& GetName(size_t index) const;
  bool IsImmutable(size_t index) const;
  bool HasThresholdsWithName(const std::u16string& name) const;
  const PassFailThresholds& GetThresholdsByName(const std::u16string& name) const;
  size_t GetIndexByName(const std::u16string& name) const;
  void SetThresholds(size_t index, const PassFailThresholds& thresholds);

  void AddObserver(CPassFailThresholdsContainerObserver* observer);

private:
  struct Entry {
    bool immutable = false;
    PassFailThresholds thresholds;
  };
  using Sets = std::map<std::u16string, Entry>;

  Sets::const_iterator At(size_t index) const;
  void NotifyObservers();

  Sets sets_;
  std::vector<CPassFailThresholdsContainerObserver*> observers_;
};
