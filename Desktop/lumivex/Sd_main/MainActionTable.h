// The commands of the main window's action list: name, category, caption,
// tag, shortcut and which handlers run them.
#pragma once

enum class TActionHandler {
  None,        // its handler comes with a neighbouring part of the program
  ChildProxy,  // forwarded to the active trace window
  ChildProxyExecuteOnly,
  FileExit,
  FilePrintSetup,
  AdvancedSetup,
  SetupPreferences,
  Window,
};

struct MainActionDef {
  const char* Name;
  const char16_t* Category;
  const char16_t* Caption;
  int Tag;
  const char16_t* ShortCut;
  TActionHandler Handler;
};

extern const MainActionDef MainActionTable[];
extern const int MainActionCount;
