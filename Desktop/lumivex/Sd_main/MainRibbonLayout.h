// The ribbon of the main window as data: tabs, groups and their items, with
// the string ids that name them in every language.
#pragma once

enum class TRibbonItemStyle { Button, Check, Radio, Control, Separator, HiddenSeparator };
// How a labelled item's caption is made from its string: as it stands, or
// with a unit (SetLabelWithUnit).
enum class TLabelUnit { Plain, Km, Db, DbKm, Nm, SmallUnit };
// The control a labelled item holds.
enum class TValueControl { None, Text, Spin, Combo };

struct RibbonItemDef {
  const char* Action;
  const char16_t* Caption;  // as the form holds it
  const char* Control;
  TRibbonItemStyle Style;
  int StringId;  // 0: the caption of the action list's table
  TLabelUnit Unit;
  int Group = 0;  // radio group index
  bool Hidden = false;
};

struct RibbonGroupDef {
  int Tab;
  const char* Name;
  const char16_t* Caption;
  int StringId;
  const char* Launcher;
  const RibbonItemDef* Items;
  int Count;
};

struct RibbonTabDef {
  const char16_t* Caption;
  const char* Page;
  int StringId;
};

extern const RibbonTabDef RibbonTabs[10];
extern const RibbonGroupDef RibbonGroups[];
extern const int RibbonGroupCount;

TValueControl ValueControlOf(const char* controlName);
