#include "runtime/exit_chain.h"

#include <utility>

#include "runtime/ctrl_break.h"

namespace mrl {

ExitState RunGuarded(const std::function<void()>& body, std::string* subject) {
  ExitState state;
  try {
    body();
  } catch (const RunError& failure) {
    state.code = failure.code();
    state.where = failure.where();
    if (subject != nullptr) *subject = failure.subject();
  }
  return state;
}

void ExitChain::Install(Procedure procedure) { procedures_.push_back(std::move(procedure)); }

int ExitChain::Run(ExitState state) {
  const BreakHold hold;
  // Taken off the chain before it runs, so each runs once, and one installed
  // by a running procedure runs next (as an exit procedure chain does).
  while (!procedures_.empty()) {
    Procedure procedure = std::move(procedures_.back());
    procedures_.pop_back();
    try {
      procedure(state);
    } catch (const RunError& error) {
      state.code = error.code();
      state.where = error.where();
    } catch (...) {
      // Any other failure ends only this procedure; the older ones still run.
    }
  }
  return state.code & 0xFF;
}

}  // namespace mrl
