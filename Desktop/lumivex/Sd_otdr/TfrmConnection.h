// The modal window shown while the instrument connects: it polls the
// connection status twice a second, animates while waiting and then shows
// the outcome with its picture, its sound and the instrument's state text.
#pragma once

#include <functional>

#include "vcl/TButton.h"
#include "vcl/TForm.h"
#include "vcl/TImage.h"
#include "vcl/TLabel.h"
#include "vcl/TPanel.h"
#include "vcl/TTimer.h"

class TOTDR;

class TfrmConnection : public vcl::TForm {
public:
  // mainConnected: the main window's connected flag, set on success.
  TfrmConnection(vcl::TComponent* Owner, TOTDR* instrument, bool* mainConnected = nullptr);
  ~TfrmConnection() override;

  void LoadStrings();
  void CheckConnectionState(vcl::TObject* Sender);
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);

  vcl::TImage* Image1;
  vcl::TImage* Image2;
  vcl::TImage* Image3;
  vcl::TImage* imgOK;
  vcl::TImage* imgError;
  vcl::TPanel* panStatus;
  vcl::TLabel* lblStatus;
  vcl::TButton* btnCancel;
  vcl::TTimer* Timer1;

  // The sounds of the outcome; MessageBeep unless replaced.
  std::function<void(unsigned)> Beep;

private:
  TOTDR* instrument_;
  bool* mainConnected_;
  int result_ = vcl::mrCancel;
};
