// Ctrl-Break: SIGINT, SIGTERM and SIGHUP only set a flag; the next file,
// directory or console operation raises failure 255 at 0000:0000.
#pragma once

namespace mrl {

void InstallBreakHandlers();
// The dispositions a started program gets (default for all three signals).
void RestoreDefaultBreakSignals();

void RequestBreak();  // what the signal handler does; tests call it too
bool BreakRequested();
void ClearBreak();

// Raises 255 at 0000:0000 when a break is pending and checks are on; the
// flag is cleared as it is raised.
void CheckBreak();
void SetBreakChecking(bool on);
bool BreakChecking();

// Holds a break back over a step that must be done whole (an entry's
// records and its log line, the log's header): checks inside it pass, and a
// break that arrived meanwhile is raised by the first check after it. A
// failure inside still leaves as it came.
class BreakHold {
 public:
  BreakHold() : was_checking_(BreakChecking()) { SetBreakChecking(false); }
  ~BreakHold() { SetBreakChecking(was_checking_); }
  BreakHold(const BreakHold&) = delete;
  BreakHold& operator=(const BreakHold&) = delete;

 private:
  bool was_checking_;
};

// Test seam: a break arrives at the k-th check from now (held or not),
// as if the signal came just then; 0 turns it off. BreakChecksMade counts
// every check since the last call.
void BreakAtCheck(unsigned long k);
unsigned long BreakChecksMade();

}  // namespace mrl
