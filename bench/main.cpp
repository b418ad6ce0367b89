// The benchmarks' main: a Qt application on the offscreen platform (unless another is asked
// for), so that the windows' views are built and refreshed as in the program. Each window
// action sets up a whole program per iteration, so the minimum time is 0.05 s unless given.
// The first runs of an action pay one-time costs (fonts, styles, the scenario files), so
// every benchmark warms up for 0.2 s unless told otherwise: the figures are steady state.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<char*> args(argv, argv + argc);
  bool minTimeGiven = false, warmUpGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    warmUpGiven = warmUpGiven || a.starts_with("--benchmark_min_warmup_time");
    minTimeGiven = minTimeGiven || a.starts_with("--benchmark_min_time");
  }
  char shortMinTime[] = "--benchmark_min_time=0.05";
  char warmUp[] = "--benchmark_min_warmup_time=0.2";
  if (!minTimeGiven) args.push_back(shortMinTime);
  if (!warmUpGiven) args.push_back(warmUp);
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
