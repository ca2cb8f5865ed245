// Components: ownership and its order of freeing, names, free
// notification between components of different owners.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vcl/TComponent.h"
#include "vcl_print.h"

using namespace vcl;

namespace {

std::vector<std::string> g_log;
// Tags by address, kept to the end of a test: a component being made or
// freed is not a Probe at the moment its owner tells of it.
std::map<const TComponent*, std::string> g_tags;

std::string TagOf(const TComponent* c)
{
  auto it = g_tags.find(c);
  return it == g_tags.end() ? "?" : it->second;
}

// Logs its end, the notifications it gets, and whether it was marked as
// being destroyed when it went.
class Probe : public TComponent {
public:
  Probe(TComponent* owner, const char* tag, bool logNotifications = false)
      : TComponent(owner), tag_(tag), logNotifications_(logNotifications)
  {
    g_tags[this] = tag_;
  }
  ~Probe() override
  {
    g_log.push_back("free " + tag_ + (ComponentState().Contains(csDestroying) ? "" : " (not marked)"));
  }
  TComponent* watched = nullptr;

protected:
  void Notification(TComponent* c, TOperation op) override
  {
    TComponent::Notification(c, op);
    if (op == opRemove && c == watched)
      watched = nullptr;
    if (logNotifications_)
      g_log.push_back(tag_ + (op == opInsert ? " heard insert " : " heard remove ") + TagOf(c));
  }

private:
  std::string tag_;
  bool logNotifications_;
};

class ComponentTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    g_log.clear();
    g_tags.clear();
  }
};

TEST_F(ComponentTest, AnOwnerFreesWhatItOwnsLastFirst)
{
  auto* owner = new Probe(nullptr, "owner");
  auto* a = new Probe(owner, "a");
  auto* b = new Probe(owner, "b");
  auto* c = new Probe(a, "c");  // owned by a: goes with a
  new Probe(owner, "d");
  ASSERT_EQ(owner->ComponentCount(), 3);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(owner->Components(1), b);
  EXPECT_EQ(b->Owner(), owner);
  EXPECT_EQ(c->Owner(), a);
  EXPECT_EQ(b->ComponentIndex(), 1);
  delete owner;
  // The owner's own part goes first; then what it owns, each marked as
  // being destroyed before it goes (c with a, after a's own part).
  EXPECT_EQ(g_log, (std::vector<std::string>{"free owner (not marked)", "free d", "free b", "free a", "free c"}));
}

TEST_F(ComponentTest, AFreedComponentLeavesItsOwnersList)
{
  Probe owner(nullptr, "owner");
  auto* a = new Probe(&owner, "a");
  auto* b = new Probe(&owner, "b");
  auto* c = new Probe(&owner, "c");
  b->SetName(u"Middle");
  delete b;
  ASSERT_EQ(owner.ComponentCount(), 2);
  EXPECT_EQ(owner.Components(0), a);
  EXPECT_EQ(owner.Components(1), c);
  EXPECT_EQ(c->ComponentIndex(), 1);
  EXPECT_EQ(owner.FindComponent(u"Middle"), nullptr);
  EXPECT_THROW(owner.Components(2), EListError);
  EXPECT_THROW(owner.Components(-1), EListError);
  // Freed as a plain delete, it is not marked by an owner's destruction.
  EXPECT_EQ(g_log, (std::vector<std::string>{"free b (not marked)"}));
}

TEST_F(ComponentTest, RemovedComponentsAreNotFreedAndCanMoveToAnotherOwner)
{
  auto first = std::make_unique<Probe>(nullptr, "first");
  auto second = std::make_unique<Probe>(nullptr, "second");
  auto* x = new Probe(first.get(), "x");
  second->InsertComponent(x);
  EXPECT_EQ(x->Owner(), second.get());
  EXPECT_EQ(first->ComponentCount(), 0);
  EXPECT_EQ(second->ComponentCount(), 1);
  second->RemoveComponent(x);
  EXPECT_EQ(x->Owner(), nullptr);
  second.reset();
  EXPECT_EQ(g_log, std::vector<std::string>{"free second (not marked)"});
  delete x;
}

TEST_F(ComponentTest, NamesAreIdentifiersUniqueInTheirOwnerInAnyCase)
{
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName(u"btnOk");
  EXPECT_EQ(owner.FindComponent(u"BTNOK"), a);
  EXPECT_EQ(owner.FindComponent(u""), nullptr);
  struct Case {
    const char16_t* name;
    bool valid;
  } cases[] = {
      {u"_x1", true}, {u"Edit2", true}, {u"", true}, {u"2x", false}, {u"a b", false}, {u"a-b", false}, {u"имя", false},
  };
  for (const Case& c : cases) {
    if (c.valid) {
      EXPECT_NO_THROW(b->SetName(c.name)) << UnicodeString(c.name).ToUtf8();
    } else {
      EXPECT_THROW(b->SetName(c.name), EComponentError) << UnicodeString(c.name).ToUtf8();
    }
  }
  // Taken in another case: refused, the old name stays.
  b->SetName(u"Other");
  try {
    b->SetName(u"BtnOK");
    ADD_FAILURE() << "duplicate accepted";
  } catch (EComponentError& e) {
    EXPECT_EQ(e.Message, UnicodeString(u"A component named BtnOK already exists"));
  }
  EXPECT_EQ(b->Name(), UnicodeString(u"Other"));
  // Its own name in another case is fine.
  a->SetName(u"BTNOK");
  EXPECT_EQ(a->Name(), UnicodeString(u"BTNOK"));
  // Without an owner nothing is unique.
  TComponent loose1(nullptr), loose2(nullptr);
  loose1.SetName(u"Same");
  EXPECT_NO_THROW(loose2.SetName(u"Same"));
  // Entering an owner that has the name is refused; it stays where it was.
  TComponent other(nullptr);
  auto* dup = new TComponent(&other);
  dup->SetName(u"Other");
  EXPECT_THROW(owner.InsertComponent(dup), EComponentError);
  EXPECT_EQ(dup->Owner(), &other);
  EXPECT_EQ(owner.ComponentCount(), 2);
}

TEST_F(ComponentTest, SiblingsHearOfEachOtherThroughTheirOwner)
{
  Probe owner(nullptr, "owner");
  auto* a = new Probe(&owner, "a", true);
  auto* b = new Probe(&owner, "b", true);
  a->watched = b;
  delete b;
  EXPECT_EQ(a->watched, nullptr);
  // A component is told of its siblings' coming (before their own parts
  // are made) and going (after their own parts are gone).
  EXPECT_EQ(g_log, (std::vector<std::string>{"a heard insert ?", "free b (not marked)", "a heard remove b"}));
}

// A sibling that asked to hear of another is told when their owner frees
// that one, before it goes; also after a tie of that one to another owner's
// component has come and gone. One that nobody asked about is freed
// unannounced.
TEST_F(ComponentTest, AnOwnerFreeingItsComponentsTellsTheSiblingsThatAsked)
{
  for (const bool asked : {true, false}) {
    g_log.clear();
    Probe elsewhere(nullptr, "elsewhere");
    auto* owner = new Probe(nullptr, "owner");
    new Probe(owner, "a");
    auto* b = new Probe(owner, "b", true);
    auto* c = new Probe(owner, "c");
    b->watched = c;
    if (asked)
      c->FreeNotification(b);
    auto* x = new Probe(&elsewhere, "x");
    c->FreeNotification(x);
    delete x;
    EXPECT_FALSE(c->ComponentState().Contains(csFreeNotification));
    g_log.clear();
    delete owner;
    const std::vector<std::string> told = {"free owner (not marked)", "b heard remove c", "free c", "free b", "free a"};
    const std::vector<std::string> silent = {"free owner (not marked)", "free c", "free b", "free a"};
    EXPECT_EQ(g_log, asked ? told : silent);
  }
}

TEST_F(ComponentTest, FreeNotificationTiesComponentsOfDifferentOwners)
{
  auto ownerX = std::make_unique<Probe>(nullptr, "X");
  auto ownerY = std::make_unique<Probe>(nullptr, "Y");
  auto* a = new Probe(ownerX.get(), "a");
  auto* b = new Probe(ownerY.get(), "b");
  a->watched = b;
  b->FreeNotification(a);
  EXPECT_TRUE(a->ComponentState().Contains(csFreeNotification));
  EXPECT_TRUE(b->ComponentState().Contains(csFreeNotification));
  delete b;
  EXPECT_EQ(a->watched, nullptr);
  EXPECT_FALSE(a->ComponentState().Contains(csFreeNotification));

  // The tie goes both ways: when the watcher goes first, the watched one
  // forgets it, so its own end reaches nobody that is gone.
  auto* c = new Probe(ownerY.get(), "c");
  auto* d = new Probe(ownerX.get(), "d");
  d->watched = c;
  c->FreeNotification(d);
  delete d;
  EXPECT_FALSE(c->ComponentState().Contains(csFreeNotification));
  delete c;

  // Untied again, nothing is told.
  auto* e = new Probe(ownerY.get(), "e");
  a->watched = e;
  e->FreeNotification(a);
  e->RemoveFreeNotification(a);
  ownerY.reset();
  EXPECT_EQ(a->watched, e);  // was not told (the pointer is stale now)
  a->watched = nullptr;
}

}  // namespace
