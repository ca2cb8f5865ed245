// How the noise of a measured trace fell while the instrument averaged,
// and the trace's dynamic range at marker 1 and against its 98 % level.
#pragma once

#include <vcl.h>

class TRef;
class TSorData;

class TfrmAVR : public TForm {
public:
  TfrmAVR(TComponent* owner, TRef* trace, double x1, double x3);

  void ShowStatistics(TRef* trace, double x1, double x3);
  void ShowDynamicRange98(TRef* trace, double x1, double x3);
  void btnOkClick(TObject*) { Hide(); }
  // Effective number of bits of the acquisition; 0 without maker parameters.
  static double Enob(const TSorData& d);

  TImage* Image;
  TPanel* panBottom;
  TLabel* lblX;
  TLabel* lblY;
  TLabel* lblDB;
  TLabel* lblDR98;
  TButton* btnOk;
};
