// MORLEND from its start to its end: command line, banner, configuration
// and BBS records, the area loop, the summary, the configuration rewrite.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "import/run_context.h"
#include "runtime/exit_chain.h"

namespace mrl {

inline constexpr char kMorlendTitle[] = "Morlend version 1.01";

// ListingName and the first argument from MORLEND's own arguments (the
// host options already taken out).
void ApplyCommandLine(const std::vector<std::string>& arguments, RunState& state);

// The host services a run needs beyond the context.
struct RunHooks {
  // Prepares the program runner and installs its exit procedure; returns
  // whether programs can be started.
  std::function<bool(ExitChain&)> init_runner;
  std::function<void()> shutdown_runner;
  // Installs the exit report in front of the runner's procedure.
  std::function<void(ExitChain&)> install_exit_report;
};

class RunDriver {
 public:
  RunDriver(RunContext& run, ExitChain& chain, RunHooks hooks);
  // Runs to the end; a failure leaves as a RunError for the exit chain.
  void Run(const std::vector<std::string>& arguments);

 private:
  void Start(const std::vector<std::string>& arguments);
  void ProcessArea();
  void Finish();

  RunContext& run_;
  ExitChain& chain_;
  RunHooks hooks_;
};

}  // namespace mrl
