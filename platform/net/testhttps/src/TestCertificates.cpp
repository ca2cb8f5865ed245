/*
 * Writes the PEM files that tests of TLS clients need: two self-signed authorities and, for the
 * cases of ServerCertificate, a server certificate with its key. The constructor does the work in
 * order, authorities first, because a server certificate takes its issuer name, key identifier and
 * signature from one of them. The path methods only build file names, from the same
 * ServerCertificateName that the constructor used when writing. The authorities' keys are not
 * written out and are gone when the constructor returns. A step that Check finds failed throws,
 * and the smart pointers then free the OpenSSL objects.
 */
#include "net/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace net::testing {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

constexpr long kDay = 24 * 60 * 60;

void Check(bool ok, const char* what)
{
  if (!ok)
    throw std::runtime_error(std::string("test certificates: ") + what);
}

KeyPtr NewKey()
{
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context tells OpenSSL where to look things up: "hash" is computed from the subject's
  // public key and "keyid" is copied from the issuer's certificate. The key must therefore be set
  // before any extension is added.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  // X509_add_ext puts a copy into the certificate, so the extension made here still has to be
  // freed. The -1 appends it at the end.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

struct CertSpec {
  const char* commonName;
  const char* altNames;  // null for an authority
  // Negative values lie in the past.
  long notBefore;        // seconds from now
  long notAfter;
};

// Signs with `issuerKey` as `issuer`; an authority signs itself (issuer null).
CertPtr MakeCertificate(EVP_PKEY* key, const CertSpec& spec, X509* issuer, EVP_PKEY* issuerKey, long serial)
{
  CertPtr cert(X509_new());
  Check(cert != nullptr, "certificate");
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), spec.notBefore);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), spec.notAfter);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Test fixtures"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(spec.commonName), -1, -1,
                             0);
  // An authority is its own signer, so its subject name has to be complete before it is copied as
  // the issuer name.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  // Authorities get this identifier too, since the "keyid" of the certificates they sign is taken
  // from it.
  AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  // The alternative names decide the kind of certificate: with them a server's, without them an
  // authority that may sign others.
  if (spec.altNames) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, spec.altNames);
    AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  // Signing comes last, because the signature covers everything set above. X509_sign returns the
  // signature's length, or 0 on failure.
  Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return cert;
}

void WritePem(const std::filesystem::path& path, X509* cert)
{
  FILE* f = std::fopen(path.c_str(), "w");
  Check(f != nullptr, "writing a certificate");
  // The result is kept until the file is closed, so that a failure does not leave it open when
  // Check throws.
  bool ok = PEM_write_X509(f, cert) == 1;
  std::fclose(f);
  Check(ok, "writing a certificate");
}

void WritePem(const std::filesystem::path& path, EVP_PKEY* key)
{
  FILE* f = std::fopen(path.c_str(), "w");
  Check(f != nullptr, "writing a key");
  // Without a cipher the key is written unencrypted, and the server can load it without a
  // password.
  bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(f);
  Check(ok, "writing a key");
}

// Covers a client that connects by name as well as one that uses the address.
const char kRightNames[] = "DNS:localhost,IP:127.0.0.1";

}  // namespace

const char* ServerCertificateName(ServerCertificate which)
{
  // The texts are the stems of the file names, so they must differ from each other and from "ca"
  // and "untrusted-ca", which share the folder.
  switch (which) {
  case ServerCertificate::Good:
    return "good";
  case ServerCertificate::WrongName:
    return "wrong-name";
  case ServerCertificate::Expired:
    return "expired";
  case ServerCertificate::OtherCa:
    return "other-ca";
  }
  return "unknown";
}

TestCertificates::TestCertificates(const std::filesystem::path& folder) : folder_(folder)
{
  std::filesystem::create_directories(folder_);
  KeyPtr caKey = NewKey();
  // The start lies a day back, so the certificate is already valid when the test begins.
  CertPtr ca = MakeCertificate(caKey.get(), {"Test root authority", nullptr, -kDay, 30 * kDay}, nullptr, nullptr, 1);
  KeyPtr otherKey = NewKey();
  CertPtr other =
      MakeCertificate(otherKey.get(), {"Untrusted authority", nullptr, -kDay, 30 * kDay}, nullptr, nullptr, 1);
  // This is the authority a client should be given. The other one is written beside it, but
  // caFile_ does not name it.
  caFile_ = folder_ / "ca.pem";
  WritePem(caFile_, ca.get());
  WritePem(folder_ / "untrusted-ca.pem", other.get());

  struct Leaf {
    ServerCertificate which;
    CertSpec spec;
    bool fromOther;
  };
  // A case differs from the good one in a single respect: the names, the dates (from three days
  // ago to one day ago) or the authority. A client that refuses one of them can thus have just
  // that reason.
  const Leaf leaves[] = {
      {ServerCertificate::Good, {"localhost", kRightNames, -kDay, 30 * kDay}, false},
      {ServerCertificate::WrongName,
       {"elsewhere.invalid", "DNS:elsewhere.invalid,IP:192.0.2.7", -kDay, 30 * kDay},
       false},
      {ServerCertificate::Expired, {"localhost", kRightNames, -3 * kDay, -kDay}, false},
      {ServerCertificate::OtherCa, {"localhost", kRightNames, -kDay, 30 * kDay}, true},
  };
  // An authority must not use a serial number twice. Both took 1 for themselves, so the servers
  // get 2 to 5.
  long serial = 2;
  for (const Leaf& leaf : leaves) {
    KeyPtr key = NewKey();
    CertPtr cert = leaf.fromOther ? MakeCertificate(key.get(), leaf.spec, other.get(), otherKey.get(), serial++)
                                  : MakeCertificate(key.get(), leaf.spec, ca.get(), caKey.get(), serial++);
    WritePem(CertificateFile(leaf.which), cert.get());
    WritePem(KeyFile(leaf.which), key.get());
  }
}

std::filesystem::path TestCertificates::CertificateFile(ServerCertificate which) const
{
  return folder_ / (std::string(ServerCertificateName(which)) + ".pem");
}

std::filesystem::path TestCertificates::KeyFile(ServerCertificate which) const
{
  return folder_ / (std::string(ServerCertificateName(which)) + ".key");
}

}  // namespace net::testing
