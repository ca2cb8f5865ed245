// The Bluetooth push of the file manager: searches the devices in range
// through the OBEX service, lists them with whether they take an object
// push (the last device used comes first, from the settings, without a
// search), and pushes the chosen files to the selected one, each with a PUT
// on one OBEX connection.
#pragma once

#include <afxwin.h>

#include <vector>

#include "devui/KeyboardControlledDialog.h"
#include "devui/ObexSink.h"
#include "win/ComPtr.h"

class CAppConfig;

class CSendFileViaBlueTooth : public CKeyboardControlledDialog {
public:
  // The longest path that is sent.
  static constexpr int kMaxPathLength = 260;
  static constexpr DWORD kBlockSize = 5000;
  static constexpr DWORD kPauseAfterFileMs = 100;

  CSendFileViaBlueTooth(CAppConfig& config, CWnd* parent, const std::vector<CString>& paths);
  CSendFileViaBlueTooth(CAppConfig& config, CWnd* parent, const CString& path);
  ~CSendFileViaBlueTooth() override;

  // Refresh (and F1): a new device search.
  void RestartSearch();
  // Send (and F2 when ready): the files to the selected device.
  void SendToSelected();
  // One file to the bound device; true only when it was transferred whole.
  bool SendFile(const CString& path, bool connect);

  bool IsSearching() const { return searching; }
  bool IsReady() const { return ready; }

  BOOL OnF1Key() override;
  BOOL OnF2Key() override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnDestroy();
  LRESULT OnObexNotification(WPARAM code, LPARAM device);
  void OnRefreshClicked();
  void OnSendClicked();
  void OnDeviceSelected();
  void OnUpdateSend(CCmdUI* state);
  DECLARE_MESSAGE_MAP()

private:
  bool CreateObex();
  void StopSearch();
  void ReleaseFoundDevices() { foundDevices.clear(); }
  void OfferLastDevice();
  void StoreLastDevice(IPropertyBag* bag);
  void HandleNotification(UINT code, IUnknown* device);
  void ShowFailure(const CString& text);
  CListBox& DeviceList() { return deviceList; }

  CFont font;
  // Control 1126; each entry's item data is its device's bag.
  CListBox deviceList;
  CString singlePath;
  const std::vector<CString>* paths = nullptr;
  win::com::Ptr<IObex> obex;
  CObexSink* sink = nullptr;  // one reference held while not null
  std::vector<win::com::Ptr<IPropertyBag>> foundDevices;
  win::com::Ptr<IObexDevice> boundDevice;
  win::com::Ptr<IConnectionPoint> connectionPoint;
  win::com::Ptr<IConnectionPointContainer> connectionPointContainer;
  DWORD adviseCookie = 0;
  bool searching = false;
  bool ready = false;
  // A push is under way: its box keeps serving keys, and a second Send
  // would start another push over the first one's connection.
  bool pushing = false;
  bool comInitialized = false;
  CAppConfig& config;
};
