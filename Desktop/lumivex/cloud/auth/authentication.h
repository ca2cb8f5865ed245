// The cloud's authentication service as the gSOAP code generator reads it:
// a SOAP 1.1 document/literal service with four operations. soapcpp2 makes
// the proxy, the element classes and their serializers from this file at
// build time; nothing generated is kept in the tree.
//
// The serialization namespace comes first so that the namespace table is
// SOAP-ENV, SOAP-ENC, xsi, xsd, ns2, ns1.

//gsoap ns2 schema namespace: http://schemas.microsoft.com/2003/10/Serialization/
//gsoap ns2 schema elementForm: qualified
//gsoap ns2 schema attributeForm: unqualified

//gsoap ns1 schema namespace: http://asp.net/ApplicationServices/v200
//gsoap ns1 schema elementForm: qualified
//gsoap ns1 schema attributeForm: unqualified

// Plain value types of the wrappers below.
typedef char xsd__byte;
typedef unsigned char xsd__unsignedByte;
typedef std::string xsd__ID;
typedef std::string xsd__IDREF;
typedef std::string xsd__QName;
typedef std::string xsd__anyURI;
typedef std::string xsd__decimal;
typedef std::string xsd__duration;
typedef int ns2__char;
typedef std::string ns2__duration;
typedef std::string ns2__guid;

// Inline or attached binary data.
class xsd__base64Binary {
public:
  unsigned char* __ptr;
  int __size;
  char* id;
  char* type;
  char* options;
  struct soap* soap;
};

// Any element: its content as literal XML. Each built-in type has a wrapper
// below, so that an element typed xsd:anyType is read into the class its
// xsi:type names and written back with that xsi:type.
class xsd__anyType {
public:
  _XML __item;
  struct soap* soap;
};

class xsd__ID_ : public xsd__anyType {
public:
  xsd__ID __item;
};
class xsd__IDREF_ : public xsd__anyType {
public:
  xsd__IDREF __item;
};
class xsd__QName_ : public xsd__anyType {
public:
  xsd__QName __item;
};
class xsd__anyURI_ : public xsd__anyType {
public:
  xsd__anyURI __item;
};
class xsd__base64Binary_ : public xsd__anyType {
public:
  xsd__base64Binary __item;
};
class xsd__boolean : public xsd__anyType {
public:
  bool __item;
};
class xsd__byte_ : public xsd__anyType {
public:
  xsd__byte __item;
};
class xsd__dateTime : public xsd__anyType {
public:
  time_t __item;
};
class xsd__decimal_ : public xsd__anyType {
public:
  xsd__decimal __item;
};
class xsd__double : public xsd__anyType {
public:
  double __item;
};
class xsd__duration_ : public xsd__anyType {
public:
  xsd__duration __item;
};
class xsd__float : public xsd__anyType {
public:
  float __item;
};
class xsd__int : public xsd__anyType {
public:
  int __item;
};
class xsd__long : public xsd__anyType {
public:
  LONG64 __item;
};
class xsd__short : public xsd__anyType {
public:
  short __item;
};
class xsd__string : public xsd__anyType {
public:
  std::string __item;
};
class xsd__unsignedByte_ : public xsd__anyType {
public:
  xsd__unsignedByte __item;
};
class xsd__unsignedInt : public xsd__anyType {
public:
  unsigned int __item;
};
class xsd__unsignedLong : public xsd__anyType {
public:
  ULONG64 __item;
};
class xsd__unsignedShort : public xsd__anyType {
public:
  unsigned short __item;
};
class ns2__char__ : public xsd__anyType {
public:
  ns2__char __item;
};
class ns2__duration__ : public xsd__anyType {
public:
  ns2__duration __item;
};
class ns2__guid__ : public xsd__anyType {
public:
  ns2__guid __item;
};

// The request and response elements. Every member is optional: a null
// pointer is left out on writing, and an absent or nil element reads as null.
class _ns1__ValidateUser {
public:
  std::string* username 0;
  std::string* password 0;
  std::string* customCredential 0;
  struct soap* soap;
};

class _ns1__ValidateUserResponse {
public:
  bool* ValidateUserResult 0;
  struct soap* soap;
};

class _ns1__Login {
public:
  std::string* username 0;
  std::string* password 0;
  std::string* customCredential 0;
  bool* isPersistent 0;
  struct soap* soap;
};

class _ns1__LoginResponse {
public:
  bool* LoginResult 0;
  struct soap* soap;
};

class _ns1__IsLoggedIn {
public:
  struct soap* soap;
};

class _ns1__IsLoggedInResponse {
public:
  bool* IsLoggedInResult 0;
  struct soap* soap;
};

class _ns1__Logout {
public:
  struct soap* soap;
};

class _ns1__LogoutResponse {
public:
  struct soap* soap;
};

//gsoap ns1 service name: BasicHttpBinding_USCOREAuthenticationService
//gsoap ns1 service type: AuthenticationService
//gsoap ns1 service port: https://localhost:60130/Services/Authentication.svc
//gsoap ns1 service namespace: http://asp.net/ApplicationServices/v200
//gsoap ns1 service transport: http://schemas.xmlsoap.org/soap/http

//gsoap ns1 service method-style: ValidateUser document
//gsoap ns1 service method-encoding: ValidateUser literal
//gsoap ns1 service method-action: ValidateUser http://asp.net/ApplicationServices/v200/AuthenticationService/ValidateUser
int __ns1__ValidateUser(_ns1__ValidateUser* ns1__ValidateUser, _ns1__ValidateUserResponse* ns1__ValidateUserResponse);

//gsoap ns1 service method-style: Login document
//gsoap ns1 service method-encoding: Login literal
//gsoap ns1 service method-action: Login http://asp.net/ApplicationServices/v200/AuthenticationService/Login
int __ns1__Login(_ns1__Login* ns1__Login, _ns1__LoginResponse* ns1__LoginResponse);

//gsoap ns1 service method-style: IsLoggedIn document
//gsoap ns1 service method-encoding: IsLoggedIn literal
//gsoap ns1 service method-action: IsLoggedIn http://asp.net/ApplicationServices/v200/AuthenticationService/IsLoggedIn
int __ns1__IsLoggedIn(_ns1__IsLoggedIn* ns1__IsLoggedIn, _ns1__IsLoggedInResponse* ns1__IsLoggedInResponse);

//gsoap ns1 service method-style: Logout document
//gsoap ns1 service method-encoding: Logout literal
//gsoap ns1 service method-action: Logout http://asp.net/ApplicationServices/v200/AuthenticationService/Logout
int __ns1__Logout(_ns1__Logout* ns1__Logout, _ns1__LogoutResponse* ns1__LogoutResponse);
