// The generated binding read and written without the provider: dispatch by
// xsi:type and tag, the polymorphic anyType, the proxy's built-in endpoint
// and a call without a response object.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "CloudTestWorld.h"
#include "net/FakeAuthenticationService.h"
#include "net/TestHttpsServer.h"
#include "soapBasicHttpBinding_USCOREAuthenticationServiceProxy.h"
#include "soapH.h"

namespace {

const char kXsi[] = "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
const char kXsd[] = "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";

// An engine context reading one XML text.
class Reader {
public:
  // Starts receiving at once, so a test can call a soap_in function or soap_getelement straight
  // away.
  explicit Reader(const std::string& xml) : in_(xml), proxy_(SOAP_IO_DEFAULT)
  {
    proxy_.is = &in_;
    EXPECT_EQ(soap_begin_recv(&proxy_), SOAP_OK);
  }
  struct soap* Soap() { return &proxy_; }

private:
  // Declared before proxy_ so that the stream is built first and destroyed last; proxy_ holds a
  // bare pointer to it.
  std::istringstream in_;
  BasicHttpBinding_USCOREAuthenticationServiceProxy proxy_;
};

// Each element is read as the base class, and xsi:type decides which derived class is built.
// "xsd:nothing" names no known type, so the base class itself is made and keeps the content as
// literal XML.
TEST(AuthenticationBinding, AnyTypeBecomesTheClassItsXsiTypeNames)
{
  struct Case {
    const char* type;
    int expected;
  };
  const Case cases[] = {
      {"xsd:int", SOAP_TYPE_xsd__int},       {"q:int", SOAP_TYPE_xsd__int},  // any prefix bound to the schema namespace
      {"xsd:string", SOAP_TYPE_xsd__string}, {"xsd:boolean", SOAP_TYPE_xsd__boolean},
      {"ns2:guid", SOAP_TYPE_ns2__guid__},   {"xsd:nothing", SOAP_TYPE_xsd__anyType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Reader r(std::string("<v ") + kXsi + " " + kXsd +
             " xmlns:q=\"http://www.w3.org/2001/XMLSchema\" "
             "xmlns:ns2=\"http://schemas.microsoft.com/2003/10/Serialization/\" xsi:type=\"" +
             c.type + "\">1</v>");
    xsd__anyType* value = soap_in_xsd__anyType(r.Soap(), "v", nullptr, "");
    ASSERT_NE(value, nullptr) << r.Soap()->error;
    // The pointer has the base type; the virtual soap_type tells the class really built, which is
    // what makes the static_cast below valid.
    EXPECT_EQ(value->soap_type(), c.expected);
    if (c.expected == SOAP_TYPE_xsd__int) {
      EXPECT_EQ(static_cast<xsd__int*>(value)->__item, 1);
    }
    if (c.expected == SOAP_TYPE_xsd__anyType) {
      ASSERT_NE(value->__item, nullptr);
      EXPECT_NE(std::string(value->__item).find('1'), std::string::npos);
    }
  }
}

// No type is expected by the caller here, so the reader has to find it: from xsi:type in the first
// block, from the namespace and tag in the second. With neither known the result is null and the
// error is SOAP_TAG_MISMATCH.
TEST(AuthenticationBinding, ElementDispatchByTypeAndByTag)
{
  {
    Reader r(std::string("<v ") + kXsi + " " + kXsd + " xsi:type=\"xsd:int\">42</v>");
    int type = 0;
    void* value = soap_getelement(r.Soap(), nullptr, &type);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(type, SOAP_TYPE_xsd__int);
    EXPECT_EQ(static_cast<xsd__int*>(value)->__item, 42);
  }
  {
    Reader r("<ns1:Logout xmlns:ns1=\"http://asp.net/ApplicationServices/v200\"/>");
    int type = 0;
    EXPECT_NE(soap_getelement(r.Soap(), nullptr, &type), nullptr);
    EXPECT_EQ(type, SOAP_TYPE__ns1__Logout);
  }
  {
    Reader r("<unknown>1</unknown>");
    int type = 0;
    EXPECT_EQ(soap_getelement(r.Soap(), nullptr, &type), nullptr);
    EXPECT_EQ(r.Soap()->error, SOAP_TAG_MISMATCH);
  }
}

TEST(AuthenticationBinding, DeletingAnUnknownTypeFreesNothing)
{
  BasicHttpBinding_USCOREAuthenticationServiceProxy proxy;
  int object = 0;
  struct soap_clist entry {};
  // A number meant to match no type of the binding, so soap_fdelete has to report an error without
  // touching ptr.
  entry.type = 9999;
  entry.ptr = &object;  // not heap memory: freeing it would crash
  EXPECT_NE(soap_fdelete(&proxy, &entry), SOAP_OK);
}

TEST(AuthenticationBinding, WrapperWrittenWithoutATagTakesItsSchemaName)
{
  BasicHttpBinding_USCOREAuthenticationServiceProxy proxy;
  std::ostringstream out;
  proxy.os = &out;
  xsd__unsignedShort value;
  value.__item = 7;
  // The order is fixed: begin, serialize, put, end. Output may sit in the engine's buffer until
  // soap_end_send flushes it, so the text is examined only after that.
  ASSERT_EQ(soap_begin_send(&proxy), SOAP_OK);
  value.soap_serialize(&proxy);
  // A null tag makes the wrapper use its schema name as the element name. The type argument
  // "xsd:int" is deliberately different from the class: the output must still say
  // xsd:unsignedShort.
  EXPECT_EQ(value.soap_put(&proxy, nullptr, "xsd:int"), SOAP_OK);
  soap_end_send(&proxy);
  EXPECT_NE(out.str().find("<xsd:unsignedShort"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("xsi:type=\"xsd:unsignedShort\""), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(">7</xsd:unsignedShort>"), std::string::npos) << out.str();
}

TEST(AuthenticationBinding, AProxyWithoutEndpointUsesTheBuiltInOne)
{
  BasicHttpBinding_USCOREAuthenticationServiceProxy proxy;
  // Seconds; bounds the wait if the connection attempt gets no reply.
  proxy.connect_timeout = 2;
  _ns1__IsLoggedIn request;
  _ns1__IsLoggedInResponse response;
  // The call is expected to fail. What counts is the endpoint that the proxy filled in because
  // none was given.
  EXPECT_NE(proxy.IsLoggedIn(&request, &response), SOAP_OK);
  EXPECT_STREQ(proxy.endpoint, "https://localhost:60130/Services/Authentication.svc");
}

TEST(AuthenticationBinding, WithoutAResponseObjectTheRequestIsSentAndNothingRead)
{
  CloudTestWorld world;
  using net::testing::ServerCertificate;
  net::testing::TestHttpsServer server(world.Certificates().CertificateFile(ServerCertificate::Good),
                                       world.Certificates().KeyFile(ServerCertificate::Good));
  server.SetHandler([](const net::testing::HttpRequest&) {
    return net::testing::FakeAuthenticationService::SoapAnswer(
        "<IsLoggedInResponse xmlns=\"http://asp.net/ApplicationServices/v200\"><IsLoggedInResult>true"
        "</IsLoggedInResult></IsLoggedInResponse>");
  });
  BasicHttpBinding_USCOREAuthenticationServiceProxy proxy;
  soap_ssl_init();
  // Trusts the authority of the test certificates; with the default store the handshake would fail
  // before a request is sent.
  ASSERT_EQ(soap_ssl_client_context(&proxy, SOAP_SSL_DEFAULT, nullptr, nullptr, world.Certificates().CaFile().c_str(),
                                    nullptr, nullptr),
            SOAP_OK);
  std::string endpoint = "https://localhost:" + std::to_string(server.Port()) + "/Services/Authentication.svc";
  _ns1__IsLoggedIn request;
  // The null response pointer makes this a send without a receive, so SOAP_OK says nothing about
  // the answer.
  EXPECT_EQ(proxy.IsLoggedIn(endpoint.c_str(), nullptr, &request, nullptr), SOAP_OK);
  // The call does not wait for an answer and may return before the server has recorded the
  // request, hence the wait of up to 10 seconds.
  auto requests = server.WaitForRequests(1, std::chrono::seconds(10));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("SOAPAction"),
            "\"http://asp.net/ApplicationServices/v200/AuthenticationService/IsLoggedIn\"");
  EXPECT_NE(requests[0].body.find("ns1:IsLoggedIn"), std::string::npos);
  // With a response object the answer is read.
  _ns1__IsLoggedInResponse response;
  ASSERT_EQ(proxy.IsLoggedIn(endpoint.c_str(), nullptr, &request, &response), SOAP_OK);
  ASSERT_NE(response.IsLoggedInResult, nullptr);
  EXPECT_TRUE(*response.IsLoggedInResult);
}

}  // namespace
