// The measurement parameters screen: which laser units take part, the
// measurement mode (live, manual, auto) and, for the manual and live modes,
// range, pulse width, resolution, measurement time and receiver mode. The
// lists and the current values are the engine's; every choice is written
// back to it at once, unit by unit. From here a measurement starts, the
// instrument chooses the parameters itself, and the other-parameters
// dialog opens; a hidden key sequence offers re-initialising the OTDR.
#pragma once

#include <afxcmn.h>

#include <functional>
#include <optional>
#include <vector>

#include "appcore/ReflectDialog.h"
#include "devui/ColorControls.h"
#include "devui/KeysCombinationCatcher.h"

class EngineParameterSession;
class TLenUnit;

// A label of the dialog with the unit named at its end: "Разрешение, m"
// with "ft" gives "Разрешение, ft"; a format label takes the unit as its
// argument.
CString LabelWithUnit(const CString& label, const CString& unit);

class CMeasParamDialog : public CReflectDialog {
  DECLARE_DYNAMIC(CMeasParamDialog)
public:
  // Mode combo items, in this order.
  enum ModeItem { ModeLive = 0, ModeManual = 1, ModeAuto = 2 };
  // The combos a change skips when the lists are filled again.
  enum RefillSkip { SkipNothing, SkipRange, SkipTime, SkipMode };
  // Which soft keys are shown: PON, Reinit or the marked Reinit(*).
  enum KeySetState { NormalKeys, ServiceKeys, MarkedServiceKeys };

  // The other-parameters dialog over this screen: on the tab stored in the
  // registry (no tab given), or on the given tab; tests put their own here.
  using OtherParametersRunner =
      std::function<void(CWnd* parent, CCEMorvikReflectDoc& document, std::optional<int> tab)>;
  static OtherParametersRunner otherParametersRunner;

  static constexpr int kPonTab = 3;
  // Left of the combo box, where its pop-up list opens.
  static constexpr int kPopupLeftOffset = 95;
  // The hidden key sequence that offers the re-initialisation.
  static const std::vector<UINT>& ServiceSequence();

  CMeasParamDialog(CCEMorvikReflectDoc& document, TLenUnit& lenUnit);
  ~CMeasParamDialog() override;

  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;
  BOOL OnEscapeKey() override;
  BOOL OnKeyDownPreview(UINT key) override;
  BOOL OnStylusDown(const MSG& msg) override;
  void UpdateCaption() override;
  MenuKeys CreateMenuKeys() override;
  void SetupControls() override;

  KeySetState GetKeySetState() const;
  // What a test sees of the screen.
  CTreeCtrl& GetUnitTree() { return unitTree; }
  CComboBox& GetCombo(UINT controlId);
  CButton& GetDzRadio() { return dzRadio; }

  // Start closed the screen: the measurement is to start now.
  bool IsStartRequested() const { return startRequested; }

  // The change rule of a combo after its pop-up list closed (chosen or not).
  void OnComboChanged(UINT controlId);
  // Space on a unit: toggle it and keep only units that measure together.
  void ToggleSelectedUnit();

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnStartKey(NMHDR*, LRESULT* result);
  void OnDetermineKey(NMHDR*, LRESULT* result);
  void OnOtherKey(NMHDR*, LRESULT* result);
  void OnPonKey(NMHDR*, LRESULT* result);
  void OnReinitKey(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  // Opening.
  void FillUnitTree(EngineParameterSession& engine);
  void SelectInitialUnit(EngineParameterSession& engine);
  // The combos from the engine's lists, for its current unit.
  void Refill(EngineParameterSession& engine, RefillSkip skip);
  void FillRange(EngineParameterSession& engine);
  void FillTime(EngineParameterSession& engine);
  void FillList(EngineParameterSession& engine, CComboBox& combo, int32_t listParameter, int32_t currentParameter);
  void FillMode();
  void EnableForMode(ModeItem mode);

  // Writing back.
  void ApplyCurrentUnit(EngineParameterSession& engine);
  void ApplyEveryUnit(EngineParameterSession& engine);
  void ApplyUnit(EngineParameterSession& engine, HTREEITEM item, bool everyUnit);
  void StoreMode();

  // Closing and the soft-key commands.
  bool CheckUnitTicked();
  // Apply and close with IDOK; false when no unit is ticked.
  bool ApplyAndClose();
  void DetermineParameters();
  void RunOtherParameters(std::optional<int> tab);
  void ReinitialiseOtdr();
  void OnServiceSequence();
  bool IsMeasurementRunning() const;

  // Keys.
  void OpenPopupList(CColorCombo& combo);
  // The next enabled control in the focus order (the given one first when
  // including); the unit tree past either end.
  void MoveFocusFrom(UINT control, bool down, bool including);
  void FocusTreeItem(bool last);

  std::vector<HTREEITEM> TreeItems() const;
  HTREEITEM LastTickedItem() const;
  bool AnyUnitTicked() const;
  void ShowMessage(UINT stringId);

  TLenUnit& lenUnit;
  CTreeCtrl unitTree;
  CColorCombo modeCombo;
  CColorCombo rangeCombo;
  CColorCombo pulseCombo;
  CColorCombo resolutionCombo;
  CColorCombo timeCombo;
  CButton dzRadio;
  CButton drRadio;
  // Applied and ended: a later Escape (every dialog gets one when a run
  // starts) writes nothing again.
  bool closed = false;
  bool startRequested = false;

  CMenuKey* startKey = nullptr;
  CMenuKey* determineKey = nullptr;
  CMenuKey* otherKey = nullptr;
  CMenuKey* ponKey = nullptr;
  CMenuKey* reinitKey = nullptr;
  CMenuKey* reinitMarkedKey = nullptr;

  KeysCombinationCatcher serviceCatcher;
  CFont labelFont;
};

// The main menu's command: the screen over the program's length unit
// (LenUnit, asserted), modally; afterwards the keys return to the given
// screen when the window that had them is gone, and Start measures.
void RunMeasParamDialog(CCEMorvikReflectDoc& document, CWnd* screen);
