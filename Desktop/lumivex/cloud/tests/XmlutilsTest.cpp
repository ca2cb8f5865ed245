/*
 * Checks the XML helpers over the COM document interface: loading text, finding a node by path,
 * reading or replacing its text, and writing the document out. Tests load into document_, which
 * the fixture releases. Those that use a path first set SelectionNamespaces, because prefixes in a
 * path are resolved through that property and not through the document's own declarations.
 * Expected output is the fixed declaration line followed by the root element.
 */
#include <gtest/gtest.h>

#include <string>

#include "DomFixture.h"
#include "cloud/Xmlutils.h"
#include "win/oleauto.h"

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
const char kAtomNamespaces[] =
    "xmlns:a='http://www.w3.org/2005/Atom' xmlns:d='http://schemas.microsoft.com/ado/2007/08/dataservices' "
    "xmlns:m='http://schemas.microsoft.com/ado/2007/08/dataservices/metadata'";

class XmlutilsTest : public DomTest {
protected:
  void TearDown() override
  {
    // May be null if a test loaded nothing; otherwise it is released before the base class takes
    // its own setup down.
    if (document_)
      document_->Release();
    DomTest::TearDown();
  }
  bool Load(const std::string& xml) { return CreateXmlDocument(&document_, xml); }
  HRESULT SetNamespaces(const char16_t* text)
  {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(text);
    BSTR name = SysAllocString(u"SelectionNamespaces");
    HRESULT hr = document_->setProperty(name, value);
    SysFreeString(name);
    // Clearing the variant also frees the BSTR inside it, so only the name is freed by hand.
    VariantClear(&value);
    return hr;
  }
  HRESULT SetAtomNamespaces()
  {
    // Widens character by character, which is right because the text is pure ASCII; the minus 1
    // leaves out the terminator.
    std::u16string wide(kAtomNamespaces, kAtomNamespaces + sizeof kAtomNamespaces - 1);
    return SetNamespaces(wide.c_str());
  }

  IXMLDOMDocument2* document_ = nullptr;
};

TEST_F(XmlutilsTest, TextThatDoesNotLoadLeavesAnEmptyDocument)
{
  for (const char* text : {"", "<a><b></a>", "<a>", "just text", "<a/><b/>", "<a x='1' x='2'/>"}) {
    SCOPED_TRACE(text);
    // Even a failed load hands back a document, so the one from the previous pass must be released
    // before the pointer is cleared.
    if (document_)
      document_->Release();
    document_ = nullptr;
    EXPECT_FALSE(Load(text));
    ASSERT_NE(document_, nullptr);
    // Without a root element not even the declaration is written.
    EXPECT_EQ(GetDocumentXml(document_), "");
  }
}

TEST_F(XmlutilsTest, WhiteSpaceAndLineEndsAreKept)
{
  ASSERT_TRUE(Load("<a>\r\n  <b>x</b>\r\n\t<c />\r\n</a>"));
  EXPECT_EQ(GetDocumentXml(document_), std::string(kDeclaration) + "<a>\r\n  <b>x</b>\r\n\t<c />\r\n</a>");
}

TEST_F(XmlutilsTest, Utf8BytesComeBackUnchanged)
{
  ASSERT_TRUE(Load("<?xml version=\"1.0\" encoding=\"utf-8\"?><a><n>M\xC3\xBCller</n></a>"));
  ASSERT_EQ(SetNamespaces(u""), S_OK);
  EXPECT_EQ(GetNodeTextByPath(document_, u"//n"), "M\xC3\xBCller");
  EXPECT_EQ(GetDocumentXml(document_), std::string(kDeclaration) + "<a><n>M\xC3\xBCller</n></a>");
}

TEST_F(XmlutilsTest, TheDeclarationIsAlwaysTheFixedLine)
{
  ASSERT_TRUE(Load("<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?>\n<!-- note --><r>1</r><?pi x?>"));
  // Only the root element survives: the comment, the processing instruction, the original encoding
  // and the standalone flag are all dropped.
  EXPECT_EQ(GetDocumentXml(document_), std::string(kDeclaration) + "<r>1</r>");
}

TEST_F(XmlutilsTest, PathsFollowTheSelectionNamespaces)
{
  ASSERT_TRUE(
      Load("<feed xmlns=\"http://www.w3.org/2005/Atom\" "
           "xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\">"
           "<entry><x:Id xmlns:x=\"http://schemas.microsoft.com/ado/2007/08/dataservices\">1</x:Id>"
           "<d:Name>first</d:Name></entry>"
           "<entry><d:Id>2</d:Id><d:Name>se<i>con</i>d</d:Name></entry>"
           "<d:Id xmlns:d=\"urn:other\">3</d:Id></feed>"));
  ASSERT_EQ(SetAtomNamespaces(), S_OK);
  // The first in document order, whatever prefix the document uses.
  EXPECT_EQ(GetNodeTextByPath(document_, u"//d:Id"), "1");
  EXPECT_EQ(GetNodeTextByPath(document_, u"//d:Name"), "first");
  EXPECT_EQ(GetNodeTextByPath(document_, u"//a:missing"), "");
  // The prefix is declared but no element of that namespace exists, so the result is empty, just
  // as for a failed path.
  EXPECT_EQ(GetNodeTextByPath(document_, u"//m:Id"), "");

  IXMLDOMNodeList* entries = nullptr;
  BSTR query = SysAllocString(u"//a:entry");
  ASSERT_EQ(document_->selectNodes(query, &entries), S_OK);
  SysFreeString(query);
  long length = 0;
  entries->get_length(&length);
  ASSERT_EQ(length, 2);
  IXMLDOMNode* second = nullptr;
  ASSERT_EQ(entries->get_item(1, &second), S_OK);
  // The leading dot starts the search at the given entry; from the document the answer would be
  // "1".
  EXPECT_EQ(GetNodeTextByPath(second, u".//d:Id"), "2");
  EXPECT_EQ(GetNodeTextByPath(second, u".//d:Name"), "second");  // the text of all descendants
  second->Release();
  // The invalid non-null start value proves that get_item clears the pointer when the index, here
  // 2 of 2, is past the end.
  IXMLDOMNode* none = reinterpret_cast<IXMLDOMNode*>(1);
  EXPECT_EQ(entries->get_item(2, &none), S_FALSE);
  EXPECT_EQ(none, nullptr);
  entries->Release();
}

TEST_F(XmlutilsTest, OtherExpressionsAndUndeclaredPrefixesFail)
{
  ASSERT_TRUE(Load("<a><b>1</b></a>"));
  ASSERT_EQ(SetAtomNamespaces(), S_OK);
  // Several of these would find b in full XPath, yet they must fail here. Reading gives an empty
  // text, which alone could also mean an empty node; the false from setting makes the failure
  // plain.
  for (const char16_t* path : {u"/a/b", u"//b[1]", u"//q:b", u"b", u"//", u"//a:*", u"//b | //a"}) {
    EXPECT_EQ(GetNodeTextByPath(document_, path), "");
    EXPECT_FALSE(SetNodeTextByPath(document_, path, "x"));
  }
  EXPECT_EQ(GetDocumentXml(document_), std::string(kDeclaration) + "<a><b>1</b></a>");
  EXPECT_NE(SetNamespaces(u"xmlns:a=unquoted"), S_OK);
}

TEST_F(XmlutilsTest, SettingATextReplacesAllChildrenAndIsEscaped)
{
  ASSERT_TRUE(Load("<uri xmlns=\"urn:m\"><old>1</old>text<!--c--></uri>"));
  ASSERT_EQ(SetNamespaces(u"xmlns:a='urn:m'"), S_OK);
  EXPECT_TRUE(SetNodeTextByPath(document_, u"//a:uri", "Tom & <Jerry> \"quoted\" M\xC3\xBCller"));
  EXPECT_EQ(GetDocumentXml(document_),
            std::string(kDeclaration) + "<uri xmlns=\"urn:m\">Tom &amp; &lt;Jerry&gt; \"quoted\" M\xC3\xBCller</uri>");
  EXPECT_EQ(GetNodeTextByPath(document_, u"//a:uri"), "Tom & <Jerry> \"quoted\" M\xC3\xBCller");
  EXPECT_TRUE(SetNodeTextByPath(document_, u"//a:uri", ""));
  // An empty text leaves no child behind, so the element is written in its short form.
  EXPECT_EQ(GetDocumentXml(document_), std::string(kDeclaration) + "<uri xmlns=\"urn:m\" />");
}

TEST_F(XmlutilsTest, NullNodeGivesEmptyText) { EXPECT_EQ(GetNodeText(nullptr), ""); }

}  // namespace
