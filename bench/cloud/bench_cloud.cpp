// The cloud sign-in's byte work and one sign-in exchange: Base64 of packed
// upload files from 64 KiB to 4 MiB (encode cold and warm, HeapMeter.h;
// decode warm), the stored password's cipher, and a Login over loopback
// HTTPS against the fake service. Reports MB/s (bytes_per_second), the
// allocations of one call (allocs, 1 for encoding: the output at its final
// size) and its peak heap as a multiple of the output (peak_x_out).
// Beside the byte work, the floor of the same run (floor_ms) and the ratio
// to it (x_floor): for Base64 the input read once and the output written
// once; for the cipher the password copied into two new buffers, as the
// stored form and the one got back; for the Login, on the wall clock as the
// server's thread shares it, the least exchange of its shape: a TLS
// connection to the same server resuming the session of the one before (as
// the Login's client does), the certificate checked against the same
// authority, the request the Login sent posted again and the answer read
// whole (handshakes counts the connections of one Login).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CopyFloor.h"
#include "FloorRatio.h"
#include "HeapMeter.h"
#include "cloud/Authenticationprovider.h"
#include "cloud/Cryptutils.h"
#include "cloud/TCloudSettings.h"
#include "net/FakeAuthenticationService.h"
#include "net/TestCertificates.h"
#include "net/TestHttpsServer.h"
#include "vcl/IniFiles.h"
#include "win/TempMachine.h"
#include "win/registry.h"

namespace {

std::string Packed(size_t size)
{
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

void Encode(benchmark::State& state)
{
  const std::string input = Packed(static_cast<size_t>(state.range(0)));
  const bench::HeapMode mode = state.range(1) != 0 ? bench::HeapMode::Cold : bench::HeapMode::Warm;
  int64_t allocations = 0, peak = 0;
  size_t outSize = 0;
  bench::OperationClock clock;
  for (auto _ : state) {
    bench::PrepareOperation(state, mode);
    bench::PeakScope scope;
    const int64_t before = bench::AllocationCount();
    clock.Start();
    std::string text = Base64Encode(input);
    clock.Stop();
    allocations = bench::AllocationCount() - before;
    peak = std::max(peak, scope.Peak());
    outSize = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.counters["allocs"] = static_cast<double>(allocations);
  state.counters["peak_x_out"] = static_cast<double>(peak) / static_cast<double>(outSize);
  clock.Report(state, "floor", bench::CopyFloorSeconds(input.size(), outSize));
}
BENCHMARK(Encode)
    ->ArgsProduct({{64 << 10, 1 << 20, 4 << 20}, {1, 0}})
    ->ArgNames({"bytes", "cold"})
    ->Unit(benchmark::kMicrosecond);

void Decode(benchmark::State& state)
{
  const std::string text = Base64Encode(Packed(static_cast<size_t>(state.range(0))));
  bench::OperationClock clock;
  size_t outSize = 0;
  for (auto _ : state) {
    clock.Start();
    std::string bytes = Base64Decode(text);
    clock.Stop();
    outSize = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  clock.Report(state, "floor", bench::CopyFloorSeconds(text.size(), outSize));
}
BENCHMARK(Decode)->Arg(64 << 10)->Arg(1 << 20)->ArgName("bytes")->Unit(benchmark::kMicrosecond);

void PasswordCipher(benchmark::State& state)
{
  const std::vector<unsigned char> key = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  const std::vector<unsigned char> password(static_cast<size_t>(state.range(0)), 'p');
  const double start = bench::ThreadSeconds();
  for (auto _ : state) {
    auto stored = EncryptBytes(password, key);
    auto back = DecryptBytes(stored, key);
    benchmark::DoNotOptimize(back.data());
  }
  const double perCall = (bench::ThreadSeconds() - start) / static_cast<double>(state.iterations());
  constexpr int kCalls = 10000;
  const double floor = bench::MedianSeconds([&] {
                         for (int call = 0; call < kCalls; ++call) {
                           std::vector<unsigned char> stored(password);
                           benchmark::DoNotOptimize(stored.data());
                           std::vector<unsigned char> back(stored);
                           benchmark::DoNotOptimize(back.data());
                         }
                       }) /
                       kCalls;
  bench::ReportRatio(state, "floor", floor, perCall);
}
BENCHMARK(PasswordCipher)->Arg(16)->Arg(100)->ArgName("bytes");

// The request as it arrived, to be sent again byte for byte in meaning.
std::string RequestText(const net::testing::HttpRequest& request)
{
  std::string text = request.method + " " + request.target + " " + request.version + "\r\n";
  for (const auto& [name, value] : request.headers)
    text += name + ": " + value + "\r\n";
  return text + "\r\n" + request.body;
}

// The length of a whole answer in text once its head has arrived; zero
// while it has not, or when it has no length (then it ends with the
// connection).
size_t AnswerLength(const std::string& text)
{
  const size_t head = text.find("\r\n\r\n");
  if (head == std::string::npos)
    return 0;
  std::string lower = text.substr(0, head);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const size_t field = lower.find("\r\ncontent-length:");
  if (field == std::string::npos)
    return 0;
  return head + 4 + std::stoul(lower.substr(field + 17));
}

// One connection with the request sent and the answer read, resuming
// session when there is one and leaving the next one there; false when any
// step fails. Both sides close the connection properly, or the server
// drops the session.
bool TlsExchange(SSL_CTX* context, int port, const std::string& request, SSL_SESSION*& session)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool done = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    SSL_set_tlsext_host_name(ssl, "localhost");
    SSL_set1_host(ssl, "localhost");
    if (session != nullptr)
      SSL_set_session(ssl, session);
    if (SSL_connect(ssl) == 1 && SSL_write(ssl, request.data(), static_cast<int>(request.size())) > 0) {
      std::string answer;
      char block[16384];
      for (int got; (got = SSL_read(ssl, block, sizeof block)) > 0;) {
        answer.append(block, static_cast<size_t>(got));
        if (const size_t length = AnswerLength(answer); length != 0 && answer.size() >= length)
          break;
      }
      done = !answer.empty();
    }
    SSL_SESSION_free(session);
    session = SSL_get1_session(ssl);
    if (SSL_shutdown(ssl) == 0)
      SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  ::close(fd);
  return done;
}

// Wall seconds of `connections` such exchanges with the server at port,
// whose certificate is checked against caFile: the median of seven runs of
// ten, each resuming the session of the one before, as the Login's client
// resumes it.
double TlsExchangeFloorSeconds(int port, const std::filesystem::path& caFile, const std::string& request,
                               int connections)
{
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr)
    return 0;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  double seconds = 0;
  if (SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr) == 1) {
    constexpr int kBatch = 10;
    bool failed = false;
    SSL_SESSION* session = nullptr;
    seconds = bench::MedianWallSeconds([&] {
                for (int c = 0; c < connections * kBatch; ++c)
                  failed = !TlsExchange(context, port, request, session) || failed;
              }) /
              kBatch;
    SSL_SESSION_free(session);
    if (failed)
      seconds = 0;
  }
  SSL_CTX_free(context);
  return seconds;
}

// One accepted Login: TLS handshake, the request, the answer and its cookies.
void LoginExchange(benchmark::State& state)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "benchcloud");
  win::SetRegistryHive(machine.Root() / "registry.hive");
  net::testing::TestCertificates certificates(machine.Root() / "pki");
  vcl::TIniFile(win::ToWindowsPath(TCloudSettings::Folder() / "Cloud.ini"))
      .WriteString(u"Cloud", u"CloudCAFile", win::ToWindowsPath(certificates.CaFile()));
  using net::testing::ServerCertificate;
  net::testing::TestHttpsServer server(certificates.CertificateFile(ServerCertificate::Good),
                                       certificates.KeyFile(ServerCertificate::Good));
  net::testing::FakeAuthenticationService service;
  const std::string user = "bench@example.invalid", password = "bench-pass";
  service.AddUser(user, password);
  server.SetHandler([&](const net::testing::HttpRequest& r) { return service.Handle(r); });
  TAuthenticationProvider provider("localhost", server.Port());
  const int handshakesBefore = server.CompletedHandshakes();
  const double start = bench::WallSeconds();
  for (auto _ : state) {
    if (!provider.Login(user, password, false))
      state.SkipWithError("refused");
  }
  const double perLogin = (bench::WallSeconds() - start) / static_cast<double>(state.iterations());
  const int handshakes = (server.CompletedHandshakes() - handshakesBefore) / static_cast<int>(state.iterations());
  const std::vector<net::testing::HttpRequest> requests = server.Requests();
  if (!requests.empty() && handshakes > 0)
    bench::ReportRatio(
        state, "floor",
        TlsExchangeFloorSeconds(server.Port(), certificates.CaFile(), RequestText(requests.back()), handshakes),
        perLogin);
  state.counters["handshakes"] = handshakes;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  win::SetRegistryHive({});
}
BENCHMARK(LoginExchange)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
  bench::SetUpHeapModes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
