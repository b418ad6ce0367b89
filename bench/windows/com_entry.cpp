// One terminal entry with three answer pages on the host's objects (the fake automation
// server, registered for 64-bit programs), driven in-process as `--host com` drives them,
// against the same entry through kelmfare-bridge.exe as the remote host, started the way
// kelmfare starts it for objects of the other bitness. Prints the median and 90th percentile
// of each, in microseconds, and the ratio.
//   bench_com_entry KELMFARE.INI BRIDGE.EXE [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/create_host.h"
#include "com/bridge_process.h"
#include "com/com_objects.h"
#include "net/protocol.h"
#include "net/remote_host.h"

namespace {

struct Figures {
  double median = 0, p90 = 0;
};

// Rounds of MakeEntry, every page fetched with GetMore, every line read.
Figures Measure(kf::HostFactory& host, int rounds) {
  auto terminal = host.CreateTerminal();
  std::vector<double> us;
  size_t lines = 0;
  for (int i = 0; i < rounds + rounds / 10; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    terminal->MakeEntry("<FORMAT>BENCH</FORMAT>");
    while (terminal->more() > 0) terminal->GetMore(1, 0);
    for (int l = 0; l < terminal->NumResponseLines(); ++l) lines += terminal->ResponseLine(l).size();
    auto t1 = std::chrono::steady_clock::now();
    if (i >= rounds / 10) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());  // after warming up
  }
  std::sort(us.begin(), us.end());
  if (lines == 0) std::fprintf(stderr, "bench_com_entry: the entry gave no lines\n");
  return {us[us.size() / 2], us[us.size() * 9 / 10]};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_com_entry KELMFARE.INI BRIDGE.EXE [ROUNDS]\n");
    return 2;
  }
  int rounds = argc > 3 ? std::max(10, std::atoi(argv[3])) : 300;
  try {
    kf::HostChoice c;
    c.kind = "com";
    c.target = argv[1];
    auto inProcess = kf::CreateHost(c);
    Figures a = Measure(*inProcess, rounds);
    inProcess.reset();

    kf::com::BridgeProcess bridge(argv[2], kf::com::ReadComObjects(argv[1]), "");
    kf::RemoteOptions r;
    r.url = bridge.Url();
    r.token = bridge.Token();
    r.connectTimeoutSeconds = kf::net::kConnectTimeoutSeconds;
    r.readTimeoutSeconds = kf::net::kReadTimeoutSeconds;
    kf::RemoteHost remote(std::move(r));
    Figures b = Measure(remote, rounds);
    std::printf(
        "entry with 3 pages, %d rounds: in-process median %.0f us (p90 %.0f), through the bridge median %.0f us "
        "(p90 %.0f): in-process %.1fx faster (goal: 5x)\n",
        rounds, a.median, a.p90, b.median, b.p90, b.median / a.median);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_com_entry: %s\n", e.what());
    return 1;
  }
  return 0;
}
