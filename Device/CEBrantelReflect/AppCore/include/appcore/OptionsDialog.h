// The device screen of the main menu's Device key: soft keys for the device
// settings, the OTDR settings, the about box and a column of tools
// (microscope, external control, optical tester), the fast menu on Tab, and
// a hidden service shortcut that leaves the program.
#pragma once

#include "appcore/OptionsResources.h"
#include "appcore/ReflectDialog.h"
#include "appcore/StartedPrograms.h"
#include "devui/KeysCombinationCatcher.h"
#include "devui/ResizeablePictureCtrl.h"

class CMenuKey;

class COptionsDialog : public CReflectDialog {
  DECLARE_DYNAMIC(COptionsDialog)
public:
  enum { IDD = IDD_OPTIONS };

  explicit COptionsDialog(CCEMorvikReflectDoc& document, CWnd* parent = nullptr);
  ~COptionsDialog() override;

  MenuKeys CreateMenuKeys() override;
  BOOL OnKeyDownPreview(UINT key) override;

  // Where the tools are looked for; the running program's folders unless
  // set before the screen is created.
  StartedProgramFolders folders;

  CMenuKey* GetToolsKey() const { return toolsKey; }
  // The command of a tool chosen in the column.
  void RunTool(UINT command);

protected:
  BOOL OnInitDialog() override;
  void OnDeviceSettingsKey(NMHDR*, LRESULT* result);
  void OnOtdrSettingsKey(NMHDR*, LRESULT* result);
  void OnAboutKey(NMHDR*, LRESULT* result);
  void OnToolsKey(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  void RunToolsMenu();
  void RunQuitPath();

  CResizeablePictureCtrl picture;
  CResizeablePictureCtrl logo;
  KeysCombinationCatcher serviceShortcut;
  CMenuKey* deviceSettingsKey = nullptr;
  CMenuKey* otdrSettingsKey = nullptr;
  CMenuKey* aboutKey = nullptr;
  CMenuKey* toolsKey = nullptr;
};
