// The class library's application and the string tables for the plug-in's
// threads and window in tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "DevsyncStrings.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "standin/MessageBoxScript.h"
#include "vcl/TApplication.h"
#include "win/user/Screen.h"

class DevsyncUi {
public:
  DevsyncUi()
  {
    win::user::SetCrossProcessWindows(false);
    win::user::MessageBoxScript::Reset();
    saved_ = vcl::Application;
    app_ = std::make_unique<vcl::TApplication>(nullptr);
    vcl::Application = app_.get();
    app_->Initialize();
  }
  ~DevsyncUi()
  {
    if (StringResource == &strings_)
      StringResource = nullptr;
    app_.reset();
    vcl::Application = saved_;
    win::user::MessageBoxScript::Reset();
  }
  // The tables the window registers, for parts tested without it.
  void UseStrings()
  {
    for (const TBuiltinStrings& table : BuiltinStringTables)
      strings_.AddArray(table.Pairs, table.Count);
    strings_.AddArray(DevsyncSharedStrings, DevsyncSharedStringCount);
    strings_.AddArray(DevsyncStrings, DevsyncStringCount);
    StringResource = &strings_;
  }
  vcl::TApplication* App() { return app_.get(); }

private:
  vcl::TApplication* saved_ = nullptr;
  std::unique_ptr<vcl::TApplication> app_;
  TStringResource strings_;
};
