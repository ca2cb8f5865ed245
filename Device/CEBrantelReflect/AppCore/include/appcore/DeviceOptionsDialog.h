// The instrument's settings launcher: a full-screen list of large icons, one
// per settings area. Keyboard, screen, date and time, Bluetooth and stylus
// start their control-panel programs and wait for them; language, units and
// trace display open this program's dialogs. Leaving flushes the registry
// so the settings survive a power cut.
#pragma once

#include <afxcmn.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/OptionsResources.h"
#include "appcore/StartedPrograms.h"
#include "devui/LayoutableDialog.h"
#include "devui/StaticPictureButton.h"
#include "win/registry.h"

class CDeviceOptionsDialog : public CLayoutableDialog {
  DECLARE_DYNAMIC(CDeviceOptionsDialog)
public:
  enum { IDD = IDD_DEVICE_OPTIONS };
  enum Entry {
    EntryKeyboard = 0,
    EntryDisplay,
    EntryDateTime,
    EntryLanguage,
    EntryUnits,
    EntryTraceView,
    EntryBluetooth,
    EntryStylus,
  };

  // The offering screen as parent keeps it disabled and below while the
  // list is open.
  explicit CDeviceOptionsDialog(CWnd* parent = nullptr);
  ~CDeviceOptionsDialog() override;

  BOOL OnEnterKey() override;
  BOOL OnSpaceKey() override;

  // Where the control-panel programs are looked for; the running program's
  // folder unless set before the dialog runs.
  StartedProgramFolders folders;
  // Stores a confirmed language for the next start; the application's by
  // default.
  std::function<void(const LanguageSettings&)> applyLanguage;
  // The libraries the language choice lists; those beside the program when
  // not given.
  std::optional<std::vector<std::string>> languageLibraries;
  // Takes a registry root to storage when the dialog is left.
  LSTATUS (*registryFlush)(HKEY root) = RegFlushKey;

  CListCtrl& GetList() { return list; }
  void RunEntry(int index);

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnCancel() override;
  void OnOK() override {}
  void OnListDoubleClick(NMHDR*, LRESULT* result);
  void OnExitControl();
  DECLARE_MESSAGE_MAP()

private:
  BOOL RunSelectedEntry();
  void RunLanguageDialog();
  void RunUnitsDialog();
  void RunTraceViewParametersDialog();
  void ShowHint(bool show);

  CListCtrl list;
  CImageList imageList;
  CStaticPictureButton exitButton;
  CFont font;
};

// The registry roots that leaving the dialog flushes, in order.
extern const HKEY kFlushedRegistryRoots[4];
