// The docked frame beside the trace windows: above, the overview of the
// active window's current trace with the visible part and markers 1 and 3;
// below, the list of that window's traces with its context menu.
#pragma once

#include <functional>
#include <memory>

#include <vcl.h>

class TRef;
class TRefBox;
class TRefList;
class TRefOverview;

// Told when the container shows another list or steers another box (null:
// none any more).
class TRefListObserver {
public:
  virtual ~TRefListObserver() = default;
  virtual void RefListChanged(TRefList* list) = 0;
  virtual void RefBoxChanged(TRefBox* box) = 0;
};

class TfrmRefListContainer : public TFrame {
public:
  explicit TfrmRefListContainer(TComponent* AOwner);
  ~TfrmRefListContainer() override;

  void SetRefList(TRefList* list);
  void SetRefBox(TRefBox* box);
  void SetObserver(TRefListObserver* observer) { observer_ = observer; }
  // Forgets list and box (the window that handed them over is closing).
  void Clear();
  void SelectRef(bool redraw);
  void SetItemIndex(int index);
  int GetItemIndex();
  void SelectPrevious();
  void SelectNext();
  void Refresh();
  void DrawMarkerLines();
  void UpdateOverviewFrame();
  void DrawOverview();
  void UpdateShowHideAction(int index);
  void SetDeleteAction(TBasicAction* action);
  void SetPropertiesAction(TBasicAction* action);
  void SetSeparateEmbDataAction(TBasicAction* action);
  void SetDeleteEmbDataAction(TBasicAction* action);

  TRefList* RefList() const { return refList_; }
  TRefBox* RefBox() const { return refBox_; }
  int WidestText() const { return widestText_; }
  int ScrollWidth() const { return scrollWidth_; }
  TRefOverview* Overview() const { return overview_.get(); }
  bool IsDragging() const { return dragging_; }

  TPanel* panLeftDown;
  TPanel* panOverview;
  TPaintBox* OverviewBox;
  TSplitter* Splitter1;
  TStaticText* lblRefListCaption;
  TListBox* lbxRefList;
  TPopupMenu* RefListMenu;
  TMenuItem* mnShowHideRef;
  TMenuItem* mnDeleteRef;
  TMenuItem* mnSeparateEmbData;
  TMenuItem* mnDeleteEmbData;
  TMenuItem* mnRefProperties;

  TNotifyEvent OnRefSelect;
  std::function<TRefBox*()> OnGetRefBox;
  TBasicAction* ShowAction = nullptr;
  TBasicAction* HideAction = nullptr;

  // Event handlers, public for the tests that act as the user.
  void lbxRefListDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);
  void lbxRefListDblClick(TObject* Sender);
  void lbxRefListKeyPress(TObject* Sender, char16_t& Key);
  void lbxRefListMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void OverviewBoxMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void OverviewBoxMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void OverviewBoxMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void OverviewBoxPaint(TObject* Sender);
  void panOverviewResize(TObject* Sender);

private:
  void DrawRefAndMarkers();

  int widestText_ = 0;
  int scrollWidth_ = 300;
  bool dragging_ = false;
  TRefList* refList_ = nullptr;
  TRefBox* refBox_ = nullptr;
  std::unique_ptr<TRefOverview> overview_;
  TRefListObserver* observer_ = nullptr;
  TBasicAction* deleteAction_ = nullptr;
  TBasicAction* propertiesAction_ = nullptr;
  TBasicAction* separateAction_ = nullptr;
  TBasicAction* deleteEmbAction_ = nullptr;
};
