// The action manager: its own and linked actions, the action bars and
// their items, and the pointers they hold turning null when what they point
// to is freed.
#include <gtest/gtest.h>

#include <memory>

#include "vcl/ActnList.h"
#include "vcl/ActnMan.h"
#include "vcl/TApplication.h"
#include "vcl/TGraphicControl.h"
#include "vcl_print.h"

using namespace vcl;

namespace {

// Tests an action manager with an action list beside it, from looking actions up to freeing what
// the bar items point to. One plain component owns the manager, the list and the actions, so a
// test can delete one of them and still read the others. Actions reach the manager directly or
// through a linked list, and bar items take caption and image from their action unless they set
// their own. The fixture's application stands in the global Application for as long as those
// components live.
class ActionManagerTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    saved = Application;
    app = std::make_unique<TApplication>(nullptr);
    Application = app.get();
    owner = std::make_unique<TComponent>(nullptr);
    manager = new TActionManager(owner.get());
    list = new TActionList(owner.get());
  }
  void TearDown() override
  {
    // The components go first, while the global still points to a live application. The global is
    // put back before that application is freed, so it never dangles.
    owner.reset();
    Application = saved;
    app.reset();
  }
  TAction* NewAction(TCustomActionList* into, const UnicodeString& name, const UnicodeString& caption)
  {
    // Owned by the common owner, not by the list it is entered in, so the action outlives a
    // deleted list.
    auto* a = new TAction(owner.get());
    a->SetName(name);
    a->SetCaption(caption);
    a->SetActionList(into);
    return a;
  }
  TApplication* saved = nullptr;
  std::unique_ptr<TApplication> app;
  std::unique_ptr<TComponent> owner;
  TActionManager* manager = nullptr;
  TActionList* list = nullptr;
};

}  // namespace

TEST_F(ActionManagerTest, OwnAndLinkedActionsAreAllReachable)
{
  TAction* value = NewAction(manager, u"actMeasPrmAuto", u"Auto");
  TAction* open = NewAction(list, u"actFileOpen", u"Open");
  TAction* close = NewAction(list, u"actFileClose", u"Close");
  EXPECT_EQ(manager->AllActionCount(), 1);
  // The manager's own action comes first, then the linked ones in the order they were added: 1 + 2
  // gives 3, with valid indexes 0 to 2.
  manager->LinkedActionLists()->Add()->SetActionList(list);
  ASSERT_EQ(manager->AllActionCount(), 3);
  EXPECT_EQ(manager->AllActions(0), value);
  EXPECT_EQ(manager->AllActions(1), open);
  EXPECT_EQ(manager->AllActions(2), close);
  EXPECT_THROW(manager->AllActions(3), EListError);
  EXPECT_THROW(manager->AllActions(-1), EListError);
  // The lookup ignores case, and an unknown name gives null, not an exception.
  EXPECT_EQ(manager->FindAction(u"ACTFILECLOSE"), close);
  EXPECT_EQ(manager->FindAction(u"actNone"), nullptr);
  // A freed linked list leaves an empty link.
  delete list;
  list = nullptr;
  // The link item stays at index 0 with a null list and adds nothing, so the count falls from 3 to
  // 1.
  EXPECT_EQ(manager->LinkedActionLists()->Items(0)->ActionList(), nullptr);
  EXPECT_EQ(manager->AllActionCount(), 1);
  EXPECT_EQ(open->ActionList(), nullptr);
  // The manager is an action list: its actions execute through it.
  bool seen = false;
  manager->OnExecute = [&](TBasicAction* a, bool& handled) {
    seen = a == value;
    handled = true;
  };
  EXPECT_TRUE(value->Execute());
  EXPECT_TRUE(seen);
}

TEST_F(ActionManagerTest, BarItemsShowTheirActionUnlessTheyHaveTheirOwn)
{
  TAction* save = NewAction(list, u"actFileSave", u"Save");
  save->SetImageIndex(3);
  TAction* print = NewAction(list, u"actFilePrint", u"Print");
  manager->LinkedActionLists()->Add()->SetActionList(list);

  TActionBarItem* bar = manager->ActionBars()->Add();
  auto* barControl = new TComponent(owner.get());
  bar->SetActionBar(barControl);
  bar->SetCaption(u"Application menu");
  TActionClientItem* saveItem = bar->Items()->Add();
  saveItem->SetAction(save);
  TActionClientItem* line = bar->Items()->Add();
  line->SetCaption(u"-");
  TActionClientItem* printItem = bar->Items()->Add();
  printItem->SetAction(print);
  printItem->SetCaption(u"Print trace");
  printItem->SetImageIndex(5);
  printItem->SetCommandStyle(csMenu);
  printItem->SetButtonSize(bsLarge);
  TActionClientItem* sub = printItem->Items()->Add();
  sub->SetAction(save);

  // Only the action was set on this item, so caption and image 3 come from there, while style and
  // size are the defaults.
  EXPECT_EQ(saveItem->Caption(), u"Save");
  EXPECT_EQ(saveItem->ImageIndex(), 3);
  EXPECT_EQ(saveItem->CommandStyle(), csButton);
  EXPECT_EQ(saveItem->ButtonSize(), bsSmall);
  EXPECT_TRUE(saveItem->ShowCaption());
  EXPECT_EQ(line->Caption(), u"-");
  EXPECT_EQ(line->ImageIndex(), -1);
  EXPECT_EQ(printItem->Caption(), u"Print trace");
  EXPECT_EQ(printItem->ImageIndex(), 5);
  EXPECT_EQ(printItem->Index(), 2);
  EXPECT_TRUE(printItem->HasItems());
  EXPECT_EQ(sub->Collection()->ParentItem(), printItem);
  save->SetCaption(u"Save As");
  EXPECT_EQ(saveItem->Caption(), u"Save As");  // read from the action when asked

  EXPECT_EQ(manager->FindItemByAction(print), printItem);
  EXPECT_EQ(manager->FindItemByAction(save), saveItem);  // the first, before the sub-item
  EXPECT_EQ(manager->ActionBars()->FindActionBar(barControl), bar);
  // Frees saveItem, which must not be used from here on, and line moves down to index 0. The
  // search for save now has to go into the sub-items, where it finds the one under printItem.
  bar->Items()->Delete(0);
  EXPECT_EQ(manager->FindItemByAction(save), sub);
  EXPECT_EQ(bar->Items()->Items(0), line);
  // Two items are left, so 5 and 9 are both past the end.
  EXPECT_THROW(bar->Items()->Items(5), EListError);
  EXPECT_THROW(bar->Items()->Insert(9), EListError);

  // What the items point to may go first.
  delete save;
  EXPECT_EQ(sub->Action(), nullptr);
  EXPECT_EQ(sub->Caption(), u"");
  delete barControl;
  EXPECT_EQ(bar->ActionBar(), nullptr);
  auto* combo = new TGraphicControl(owner.get());
  line->SetCommandStyle(csControl);
  line->SetContainedControl(combo);
  line->SetWidth(140);
  EXPECT_EQ(line->ContainedControl(), combo);
  delete combo;
  EXPECT_EQ(line->ContainedControl(), nullptr);
  EXPECT_EQ(line->Width(), 140);
  // This bar's control is null by now, yet a search for null must not match it.
  EXPECT_EQ(manager->ActionBars()->FindActionBar(nullptr), nullptr);
  printItem->Items()->Clear();
  EXPECT_FALSE(printItem->HasItems());

  // Assign copies an item with its sub-items.
  TActionClientItem* copy = manager->ActionBars()->Add()->Items()->Add();
  TActionClientItem* child = printItem->Items()->Add();
  child->SetCaption(u"child");
  copy->Assign(printItem);
  EXPECT_EQ(copy->Caption(), u"Print trace");
  EXPECT_EQ(copy->Action(), print);
  EXPECT_EQ(copy->CommandStyle(), csMenu);
  ASSERT_EQ(copy->Items()->Count(), 1);
  EXPECT_EQ(copy->Items()->Items(0)->Caption(), u"child");
  // Freeing the manager frees its bars before the actions they show.
  delete manager;
  manager = nullptr;
  // The common owner keeps print alive after the manager. Both printItem and copy showed it, so a
  // count of 0 means both have signed off.
  EXPECT_EQ(print->ClientCount(), 0);
}
