// The main() of every benchmark program: quiet log, then the chosen benchmarks.
#include <benchmark/benchmark.h>

#include "platform/services/Log.h"

int main(int argc, char** argv) {
  platform::Log::SetEcho(false);
  platform::Log::SetSinkLimit(0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
