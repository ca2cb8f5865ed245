// Run-time class information: IsKindOf along the base chain, creation of
// classes declared creatable, and the exceptions' classes.
#include <gtest/gtest.h>

#include <afx.h>

#include <memory>

namespace {

// Builds a small class tree, with CDog and CCat under CAnimal, and checks the run-time class
// records that the DECLARE and IMPLEMENT macros attach to it. A class needs both macros, and the
// base named in IMPLEMENT must be the real one, because IsKindOf climbs those records and not the
// C++ inheritance. The last test identifies a thrown library exception through the same records.
class CAnimal : public CObject {
  DECLARE_DYNAMIC(CAnimal)
};
IMPLEMENT_DYNAMIC(CAnimal, CObject)

class CDog : public CAnimal {
  DECLARE_DYNCREATE(CDog)

public:
  // Reading 4 back after CreateObject shows that the default constructor ran.
  int legs = 4;
};
IMPLEMENT_DYNCREATE(CDog, CAnimal)

class CCat : public CAnimal {
  DECLARE_DYNAMIC(CCat)
};
IMPLEMENT_DYNAMIC(CCat, CAnimal)

TEST(CRuntimeClass, IsKindOfFollowsTheBaseChain)
{
  CDog dog;
  CCat cat;
  // Base pointers hide the static types, so the answers must come from the virtual
  // GetRuntimeClass.
  CObject* objects[] = {&dog, &cat};
  EXPECT_TRUE(objects[0]->IsKindOf(RUNTIME_CLASS(CDog)));
  EXPECT_TRUE(objects[0]->IsKindOf(RUNTIME_CLASS(CAnimal)));
  EXPECT_TRUE(objects[0]->IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(objects[0]->IsKindOf(RUNTIME_CLASS(CCat)));
  EXPECT_FALSE(objects[1]->IsKindOf(RUNTIME_CLASS(CDog)));
  EXPECT_FALSE(objects[1]->IsKindOf(nullptr));
  EXPECT_EQ(objects[1]->GetRuntimeClass(), RUNTIME_CLASS(CCat));
  EXPECT_STREQ(RUNTIME_CLASS(CDog)->m_lpszClassName, "CDog");
  EXPECT_EQ(RUNTIME_CLASS(CDog)->m_nObjectSize, static_cast<int>(sizeof(CDog)));
  EXPECT_EQ(RUNTIME_CLASS(CAnimal)->m_pBaseClass, RUNTIME_CLASS(CObject));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CDog, objects[0]), &dog);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CDog, objects[1]), nullptr);
}

TEST(CRuntimeClass, CreatesOnlyCreatableClasses)
{
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CDog)->CreateObject());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CDog)));
  EXPECT_EQ(static_cast<CDog*>(made.get())->legs, 4);
  // CCat is declared dynamic but not creatable, so the request yields null instead of an object.
  EXPECT_EQ(RUNTIME_CLASS(CCat)->CreateObject(), nullptr);
  EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}

TEST(CException, MemoryExceptionIsThrownAsAPointer)
{
  try {
    AfxThrowMemoryException();
    FAIL();
  } catch (CException* e) {
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
    TCHAR text[64];
    EXPECT_TRUE(e->GetErrorMessage(text, 64));
    EXPECT_EQ(std::u16string(text), u"Out of memory.");
    TCHAR small[4];
    // Four units hold three characters and the terminator, which cuts the message to "Out".
    e->GetErrorMessage(small, 4);
    EXPECT_EQ(std::u16string(small), u"Out");
    // The exception arrives as a pointer, so the handler that ends its journey must release it.
    e->Delete();
  }
}

}  // namespace
