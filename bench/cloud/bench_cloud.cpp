// The cloud sign-in's byte work and one sign-in exchange: Base64 of packed
// upload files from 64 KiB to 4 MiB (encode cold and warm, HeapMeter.h;
// decode warm), the stored password's cipher, and a Login over loopback
// HTTPS against the fake service. Reports MB/s (bytes_per_second), the
// allocations of one call (allocs, 1 for encoding: the output at its final
// size) and its peak heap as a multiple of the output (peak_x_out).
// Beside the byte work, the floor of the same run (floor_ms) and the ratio
// to it (x_floor): for Base64 the input read once and the output written
// once; for the cipher the password copied into two new buffers, as the
// stored form and the one got back. The Login has no floor here: its time
// is the loopback TLS handshake's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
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
  for (auto _ : state) {
    if (!provider.Login(user, password, false))
      state.SkipWithError("refused");
  }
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
