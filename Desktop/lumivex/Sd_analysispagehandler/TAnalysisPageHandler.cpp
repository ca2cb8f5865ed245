/*
 * Connects two threshold edits to the fixed parameters of the current trace. SetEditLT and
 * SetEditRT hook up the controls. ShowThresholds copies the stored thousandths into them, and
 * ThresholdsChanged writes typed values back and disables the trace's event filter. FUpdating
 * keeps the first direction from setting off the second. The trace and the box come from outside,
 * and Reset drops both without deleting them.
 */
#include "TAnalysisPageHandler.h"

#include <cmath>

#include "Opentraces/TEventFilter.h"
#include "Opentraces/TRef.h"
#include "TRefBox.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorData.h"

TAnalysisPageHandler::~TAnalysisPageHandler()
{
  // The handlers capture this object, so an edit that lives longer must not keep them.
  for (TRxSpinEdit* edit : {EditLT, EditRT})
    if (edit != nullptr) {
      edit->OnChange = nullptr;
      edit->OnEnter = nullptr;
      edit->OnExit = nullptr;
    }
}

void TAnalysisPageHandler::BindEdit(TRxSpinEdit* edit)
{
  edit->SetValueType(vtFloat);
  edit->OnChange = [this](TObject* s) { ThresholdsChanged(s); };
  edit->OnEnter = [this](TObject*) {
    if (FRefBox != nullptr)
      FRefBox->Activate(false);
  };
  edit->OnExit = [this](TObject*) {
    if (FRefBox != nullptr)
      FRefBox->Activate(true);
  };
}

void TAnalysisPageHandler::SetEditLT(TRxSpinEdit* edit)
{
  EditLT = edit;
  if (edit == nullptr)
    return;
  BindEdit(edit);
  edit->SetIncrement(0.01);
  edit->SetDecimal(3);
  edit->SetMinValue(0);
  edit->SetMaxValue(65);
}

void TAnalysisPageHandler::SetEditRT(TRxSpinEdit* edit)
{
  EditRT = edit;
  if (edit == nullptr)
    return;
  BindEdit(edit);
  edit->SetIncrement(0.1);
  edit->SetDecimal(1);
  edit->SetMinValue(-65);
  edit->SetMaxValue(-0.0);
}

void TAnalysisPageHandler::Activate()
{
  Active = true;
  if (FRef != nullptr && FRefBox != nullptr)
    ShowThresholds();
}

void TAnalysisPageHandler::Refresh()
{
  if (FRef == nullptr || FRefBox == nullptr)
    return;
  ShowThresholds();
  if (actEventFilter != nullptr)
    actEventFilter->SetChecked(FRef->GetEventFilter()->IsEnabled());
}

void TAnalysisPageHandler::Reset()
{
  FRef = nullptr;
  FRefBox = nullptr;
}

void TAnalysisPageHandler::ShowThresholds()
{
  // SetValue may fire OnChange. Without this flag, merely showing a trace could rewrite its
  // thresholds and switch its filter off.
  FUpdating = true;
  const TSorBlockFixedParameters& f = *FRef->Data->FixedParameters;
  if (EditLT != nullptr)
    EditLT->SetValue(f.LT * 0.001);
  // RT is stored without its sign: 40000 is shown as -40.0.
  if (EditRT != nullptr)
    EditRT->SetValue(-(f.RT * 0.001));
  FUpdating = false;
}

void TAnalysisPageHandler::ThresholdsChanged(TObject*)
{
  if (FUpdating)
    return;
  if (FRef != nullptr && FRefBox != nullptr && EditLT != nullptr && EditRT != nullptr) {
    // The edits' limits hold what was typed (65.5 stays 65).
    const double lt = EditLT->CheckValue(EditLT->Value());
    const double rt = EditRT->CheckValue(EditRT->Value());
    TSorBlockFixedParameters& f = *FRef->Data->FixedParameters;
    // Adding 0.5 before truncating rounds to the nearest thousandth. The limit of 65 gives at most
    // 65000, which fits 16 bits.
    f.LT = static_cast<uint16_t>(std::trunc(lt * 1000 + 0.5));
    f.RT = static_cast<uint16_t>(std::trunc(-rt * 1000 + 0.5));
    FRef->GetEventFilter()->Disable();
  }
  if (OnChange)
    OnChange(0);
}
