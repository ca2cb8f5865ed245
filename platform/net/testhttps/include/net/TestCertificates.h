// A certificate authority of its own for one test: made in a folder (the
// test's temporary root), with server certificates that a client should take
// and ones it should refuse. Every file is PEM.
#pragma once

#include <filesystem>
#include <string>

namespace net::testing {

enum class ServerCertificate {
  Good,       // for "localhost" and 127.0.0.1, from the trusted authority
  WrongName,  // from the trusted authority, for another host name
  Expired,    // right name, trusted authority, validity ended yesterday
  OtherCa,    // right name, from an authority nobody trusts
};

class TestCertificates {
public:
  // Makes the two authorities and the four server certificates in `folder`
  // (created when missing).
  explicit TestCertificates(const std::filesystem::path& folder);

  // The trusted authority's certificate: the file a client is told to trust.
  const std::filesystem::path& CaFile() const { return caFile_; }
  std::filesystem::path CertificateFile(ServerCertificate which) const;
  std::filesystem::path KeyFile(ServerCertificate which) const;

private:
  std::filesystem::path folder_;
  std::filesystem::path caFile_;
};

const char* ServerCertificateName(ServerCertificate which);

}  // namespace net::testing
