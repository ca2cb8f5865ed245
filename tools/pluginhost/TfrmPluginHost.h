// A small host for desktop plug-ins: it loads the plugins folder beside it,
// offers a menu entry per plug-in and shows every notification a plug-in
// sends, with the file of the share folder it names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PluginHostRecord.h"
#include "TPluginModule.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TListBox.h"
#include "vcl/TMainMenu.h"

class TLogFile;
class TStringResource;

class TfrmPluginHost : public vcl::TForm {
public:
  explicit TfrmPluginHost(vcl::TComponent* Owner);
  ~TfrmPluginHost() override;

  // Lines shown and printed.
  void Report(const std::string& line);
  void Notified(int32_t code, int32_t value, const std::string& name);

  vcl::TMainMenu* MainMenu;
  vcl::TListBox* lbxEvents;
  vcl::TLabel* lblEvents;

private:
  void LoadPlugins();
  void RunPlugin(size_t index);
  std::string MenuCaption(const TPluginModule& plugin) const;

  std::unique_ptr<TLogFile> log_;
  std::unique_ptr<TStringResource> strings_;
  std::vector<std::unique_ptr<TPluginModule>> plugins_;
  PluginHostRecord record_{};
};
