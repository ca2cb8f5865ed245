// What the five control-panel programs share: the language library check,
// the dialog set-up, the texts of a dialog, the one-at-a-time rule of the
// clock and stylus programs, and the flush of the registry.
#pragma once

#include <afxmt.h>
#include <afxwin.h>

#include <initializer_list>
#include <memory>
#include <utility>

// The language library, or the fatal message and exit code 1.
void RequireResourceLibrary();

struct PanelDialogSetup {
  bool icon = true;    // the program's own icon 128
  bool centre = true;  // centred on the screen
};

// After the class library's initialisation: icon, no OK button in the
// caption, the common font, centring.
void InitPanelDialog(CDialog& dialog, CFont& font, PanelDialogSetup setup = {});

// The caption and the control texts from the language library.
void LoadPanelTexts(CWnd& dialog, UINT captionId, std::initializer_list<std::pair<int, UINT>> controls);

// Writes every registry hive through to the disk.
void FlushRegistryHives();

// The named mutex of panel_clock and panel_pen: one of them at a time.
class CPanelSingleInstance {
public:
  CPanelSingleInstance();
  ~CPanelSingleInstance();
  // False when another program holds it.
  bool TryAcquire();
  void Release();

private:
  std::unique_ptr<CMutex> mutex_;
  std::unique_ptr<CSingleLock> lock_;
};

// The extended style of the caption's OK button.
inline constexpr DWORD kCaptionOkButton = 0x80000000;
