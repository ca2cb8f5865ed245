// The main dialog of btpairing (template 104): the device list, search,
// pairing and un-pairing, and the PIN.
#pragma once

#include <afxwin.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "PairedDeviceList.h"
#include "PairingWorkers.h"

class CPairingDlg : public CDialog {
public:
  explicit CPairingDlg(CWnd* parent = nullptr);
  ~CPairingDlg() override;

  const CString& Pin() const { return pin_; }
  bool Searching() const { return searching_; }
  bool WorkerRunning() const { return worker_.joinable(); }

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void OnSearch();
  void OnPair();
  void OnChangePin();
  void OnSelectionChange();
  void OnDestroy();
  LRESULT OnWorkerEvent(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

private:
  void FillDeviceList(bool addUnknown);
  void ShowSearching(bool searching);
  // Starts a worker unless one runs; false when refused.
  bool StartWorker(std::function<void()> work);
  void Post(PairingEvent event);
  void Handle(PairingEvent& event);
  void EndWorker();
  const PairedDevice* Selected() const;
  bool HandleArrow(UINT key);
  void Save();

  CPairedDeviceList devices_;
  CListBox list_;
  CFont font_;
  CString pin_;
  bool searching_ = false;
  bool selectedPaired_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> closing_{false};
  std::thread worker_;
  std::mutex eventsLock_;
  std::deque<PairingEvent> events_;
};

// The message by which a worker tells the dialog that events wait.
inline constexpr UINT WM_PAIRING_EVENT = WM_APP + 63;
