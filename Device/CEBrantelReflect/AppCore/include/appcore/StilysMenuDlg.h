// The stylus menu: a strip of four picture buttons over the trace view that
// gives a touch-screen user what the keys otherwise do: whole-trace zoom, the
// main menu on or off, the next active marker, and saving.
//
// The trace plot and the document's saving belong to the trace view; it
// hands them over with the two setters below. Until it does, No Zoom does
// nothing and save only hides the main menu.
#pragma once

#include <afxwin.h>

#include <array>
#include <functional>

#include "appcore/TraceViewResources.h"
#include "devui/StaticPictureButton.h"

class CReflectDialog;

class CStilysMenuDlg : public CDialog {
  DECLARE_DYNAMIC(CStilysMenuDlg)
public:
  enum { IDD = IDD_STYLUS_MENU };
  static constexpr int kButtonCount = 4;

  // Template 582 with the owner (the trace view screen) as parent; the
  // owner creates it with Create(CStilysMenuDlg::IDD, owner).
  explicit CStilysMenuDlg(CReflectDialog* owner);
  ~CStilysMenuDlg() override;

  // The owner's trace plot zooming to the whole range on both axes.
  void SetWholeTraceZoom(std::function<void()> zoom) { wholeTraceZoom = std::move(zoom); }
  // The document saving its traces into a folder under a base name.
  using SaveRefsFunction = std::function<void(const CString& folder, const CString& name)>;
  void SetSaveRefs(SaveRefsFunction save) { saveRefs = std::move(save); }

  CStaticPictureButton& GetButton(int index) { return buttons.at(index); }

protected:
  BOOL OnInitDialog() override;
  void OnSize(UINT nType, int cx, int cy);
  void OnNoZoom();
  void OnMenu();
  void OnChangeMarker();
  void OnSave();
  DECLARE_MESSAGE_MAP()

private:
  CReflectDialog* owner;
  std::array<CStaticPictureButton, kButtonCount> buttons;
  std::function<void()> wholeTraceZoom;
  SaveRefsFunction saveRefs;
};

// Where the stylus menu saves: the nearest existing folder of the last save
// path (the data folder when that is empty, not absolute or wholly gone)
// and, as base name, the file's name without its extensions when the path
// is an existing file, else the path's last component.
struct StylusSaveTarget {
  CString folder;
  CString name;
};
StylusSaveTarget GetStylusSaveTarget(const CString& lastSavedPath, const CString& dataDirectory);
