// The classic open dialog with a strip beside the standard controls: a
// preview paint box, a description text and a button. The owner fills the
// description and draws the preview of the selected file.
#pragma once

#include <vcl.h>

class TOpenPreviewDialog : public TOpenDialog {
public:
  // The child template's placeholder of the standard controls.
  static constexpr int PlaceholderId = 1119;

  explicit TOpenPreviewDialog(TComponent* AOwner);
  ~TOpenPreviewDialog() override;

  using TOpenDialog::Execute;

  TBitmap* GetButtonGlyph() const;
  void SetButtonGlyph(TBitmap* glyph);
  bool GetButtonVisible() const;
  void SetButtonVisible(bool visible);
  UnicodeString GetFileDescription() const;
  void SetFileDescription(const UnicodeString& text);
  TPaintBox* GetPaintBox() const { return FPaintBox; }

  TNotifyEvent OnButtonClick;
  TNotifyEvent OnPaintBoxPaint;

  // The current selection is an existing file.
  bool FileValid = false;

  void DoPaintBoxPaint(TObject* Sender);
  void DoButtonClick(TObject* Sender);

protected:
  void DoShow() override;
  void DoSelectionChange() override;

private:
  TPanel* FPanel;
  TPanel* FPaintBoxPanel;
  TPaintBox* FPaintBox;
  TStaticText* FStaticText;
  TSpeedButton* FButton;
};
