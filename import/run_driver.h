// MORLEND from its start to its end: command line, banner, configuration
// and BBS records, the area loop, the summary, the configuration rewrite.
#pragma once

#include <string>
#include <vector>

#include "import/run_context.h"
#include "runtime/exit_chain.h"
#include "runtime/version.h"

namespace mrl {

inline constexpr char kMorlendTitle[] = "Morlend version " MORLEND_VERSION;

// The swap file InitRunner is given; nothing of that name is made.
inline constexpr char kSwapFileName[] = "MRLSWAP.$$$";

class RunDriver {
 public:
  // The runner (run.runner) is readied at the start and shut down at the
  // end; the exit report joins chain in front of the runner's procedure.
  RunDriver(RunContext& run, ExitChain& chain) : run_(run), chain_(chain) {}
  // Runs to the end; a failure leaves as a RunError for the exit chain.
  void Run(const std::vector<std::string>& arguments);

 private:
  void Start(const std::vector<std::string>& arguments);
  // One area: the steps below in this order.
  void ProcessArea();
  void ResetArea();
  void OpenAreaFile();
  void ShowAreaLine();
  void CollectKnownNames();
  bool ListingDue(const std::string& listing_name);
  void ImportListing(const std::string& listing_name);
  void ShowNoFiles();
  void EndArea();
  void Finish();

  RunContext& run_;
  ExitChain& chain_;
};

}  // namespace mrl
