// The main window's temperature commands: the threshold lines drawn on
// temperature traces, the switches of the automatic filter and the
// maximum-temperature tip.
#include <string>

#include "TRefBox.h"
#include "TfrmChild.h"
#include "TfrmMain.h"
#include "TfrmThermoTH.h"
#include "ThermoIni.h"
#include "utility/TIni.h"

using namespace vcl;

void TfrmMain::ReadThermoThresholds()
{
  TIni ini(ThermoIniPath().c_str());
  ini.Load();
  TIniSection* section = ini.AddSection("THRESHOLDS");
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    ThermoThresholds[static_cast<size_t>(i)] = -999.99;
    // A threshold that is on but not shown draws no line.
    if (section->GetInt(("isTH" + n).c_str(), 0) != 0 && section->GetInt(("isVisible" + n).c_str(), 0) != 0)
      ThermoThresholds[static_cast<size_t>(i)] = -section->GetInt(("TH" + n).c_str(), 0) * 0.001;
  }
}

void TfrmMain::actModeThermoThresholdExecute(TObject*)
{
  auto dialog = std::make_unique<TfrmThermoTH>(this);
  EnableActiveRefBox(false);
  const int answer = dialog->ShowModal();
  EnableActiveRefBox(true);
  if (answer != mrOk)
    return;
  ReadThermoThresholds();
  if (MDIChildCount() > 0)
    if (auto* active = dynamic_cast<TfrmChild*>(ActiveMDIChild()))
      active->UpdateRefBoxRanges(false);
  for (int i = MDIChildCount() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TfrmChild*>(MDIChildren(i));
    if (child == nullptr || !child->IsTemperatureMode())
      continue;
    child->ReloadTemperatureThresholds();
    child->ShowTemperatureExcess();
  }
}

void TfrmMain::actShowMaxTemperatureTipExecute(TObject* Sender)
{
  if (auto* action = dynamic_cast<TCustomAction*>(Sender))
    prefs_.ShowMaxTemperatureTip = action->Checked() ? 1 : 0;
}

// Written at once: the next temperature series reads it from the file.
void TfrmMain::actThermoAutoFilterExecute(TObject* Sender)
{
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (action == nullptr)
    return;
  TIni ini(ThermoIniPath().c_str());
  ini.Load();
  ini.AddSection("MAIN")->SetInt("Filter", action->Checked() ? 1 : 0);
  ini.Save();
}

void TfrmMain::WireTemperatureCommands()
{
  if (TCustomAction* action = FindAction("actModeThermoThreshold"))
    action->OnExecute = [this](TObject* s) { actModeThermoThresholdExecute(s); };
  // Switches of the temperature category, placed on no group of their own.
  const std::pair<const char*, std::function<void(TObject*)>> switches[] = {
      {"actShowMaxTemperatureTip", [this](TObject* s) { actShowMaxTemperatureTipExecute(s); }},
      {"actThermoAutoFilter", [this](TObject* s) { actThermoAutoFilterExecute(s); }}};
  for (const auto& [name, execute] : switches) {
    TCustomAction* action = FindAction(name);
    if (action == nullptr) {
      auto* created = new TAction(this);
      created->SetName(UnicodeString(name));
      created->SetActionList(actionList_);
      created->SetCategory(u"Temperature");
      created->SetAutoCheck(true);
      actions_[name] = created;
      action = created;
    }
    action->OnExecute = execute;
  }
  FindAction("actShowMaxTemperatureTip")->SetChecked(prefs_.ShowMaxTemperatureTip != 0);
  {
    TIni ini(ThermoIniPath().c_str());
    ini.Load();
    FindAction("actThermoAutoFilter")->SetChecked(ini.AddSection("MAIN")->GetInt("Filter", 0) != 0);
  }
  ReadThermoThresholds();
}
