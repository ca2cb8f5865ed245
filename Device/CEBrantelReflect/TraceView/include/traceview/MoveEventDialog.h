// The small window that accompanies moving a key event's markers on the
// plot: names the marker being moved with its distance, passes the arrows
// to the plot, cycles the markers the event allows, and writes the markers
// back into the event when it closes.
#pragma once

#include <array>
#include <string>

#include "appcore/AppResources.h"
#include "devui/ColorControls.h"
#include "devui/KeyboardControlledDialog.h"
#include "devui/StaticPictureButton.h"

class CCEMorvikReflectDoc;
class CMoveEventPlot;
class TLenUnit;
struct KeyEventRecord;

class CMoveEventDialog : public CKeyboardControlledDialog {
  DECLARE_DYNAMIC(CMoveEventDialog)
public:
  enum { IDD = IDD_MOVE_EVENT };
  static constexpr int kAllMarkers = 5;
  static constexpr COLORREF kFirstEventColour = 0x00FF0000;

  // The distance shown, lower and upper limit, and a value the document
  // passes along (km).
  struct MarkerRecord {
    double distance = 0;
    double lowerLimit = 0;
    double upperLimit = 0;
    double extra = 0;
  };
  using MarkerRecords = std::array<MarkerRecord, 5>;

  CMoveEventDialog(CKeyboardControlledDialog* owner, CCEMorvikReflectDoc* document, TLenUnit* lenUnit);
  ~CMoveEventDialog() override;

  // Fatal without a plot ("tracePlotCtrl") or a parent ("parent").
  BOOL Create(CMoveEventPlot* plot, CWnd* parent);
  void Setup(const MarkerRecords& records, bool isEndEvent, bool isFirstEvent, int eventIndex);
  void UpdateActiveMarker();
  void ShowActiveMarker();
  void RefreshDistance();
  void SelectNextMarker();

  MarkerRecords& GetRecords() { return records; }
  int GetActiveMarker() const { return activeMarker; }
  CString GetDistanceText() const { return distanceText; }
  CColorButton& GetCaptionButton() { return captionButton; }
  CStaticPictureButton& GetClosePicture() { return closePicture; }

  BOOL OnF1Key() override;
  BOOL OnF2Key() override;
  BOOL OnF3Key() override { return TRUE; }
  BOOL OnF4Key() override { return TRUE; }
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;
  BOOL OnEscapeKey() override;
  BOOL OnEnterKey() override;
  BOOL OnStylusUp(const MSG& msg) override;

  void OnOK() override;
  void OnCancel() override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnCaptionClicked();
  // The dialog keeps the keyboard focus itself: the distance is a read-only
  // display, and an edit with the focus put its caret over the first digit
  // ("8.00053" read "3.00053").
  void OnSetFocus(CWnd* oldWindow);
  DECLARE_MESSAGE_MAP()

private:
  CString CaptionFor(int marker) const;
  CString DistanceOf(int marker) const;

  MarkerRecords records{};
  int activeMarker = kAllMarkers;
  CFont captionFont;
  CFont editFont;
  CString distanceText;
  CColorButton captionButton;
  CStaticPictureButton closePicture;
  bool isEndEvent = false;
  bool isFirstEvent = false;
  int eventIndex = -1;
  CKeyboardControlledDialog* owner;
  CMoveEventPlot* plot = nullptr;
  CCEMorvikReflectDoc* document;
  TLenUnit* lenUnit;
};

// The next marker the event allows after the current one.
int NextMoveEventMarker(int current, bool isFirstEvent, bool isEndEvent);
// The event code as the dialog writes it back: padded to six characters,
// then '0' and 'D' (end event) or 'M' as its first two.
std::string MovedEventCode(const std::string& code, bool endEvent);
