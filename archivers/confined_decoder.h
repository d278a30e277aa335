// 7-Zip's decoder for the methods no library here has (ARJ, PKZIP 1.x's
// Shrink and Implode, Deflate64), run so that an upload cannot use it against the
// host: the archive image is handed over in memory as descriptor 3, the
// data comes back through a pipe, and the process runs in a fresh empty
// directory (made and removed at once in TMPDIR, else /tmp) under a
// default-deny system-call filter: no file made, written or changed in
// mode, owner or times, no new process or session (threads only, with
// RLIMIT_NPROC as a second wall), no signal to another process; with
// RLIMIT_FSIZE 0, as the unprivileged user 65534 when started by root, with
// no prompt to wait on (standard input empty, a dummy password), bounded in
// time, memory and output. As it can make no process, killing it ends all
// of it: at the bound, at the caller's end, and, through its parent-death
// signal (set after the change of user), whenever the caller dies.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace mrl {

struct ConfinedRun {
  std::string output;  // the decoded bytes, at most the limit
  bool cut = false;    // more output followed: the process was killed there
  bool timed_out = false;
  bool started = false;  // false when 7-Zip could not be run at all
  int exit_status = -1;  // -1 when it ended by a signal (or was killed)
  std::string error;     // 7-Zip's own complaint, or why it could not run
};

// Runs `7zz e -so` on `image`, an archive of the type `type` ("arj",
// "zip") that holds exactly the one member wanted. The program is "7zz" on
// PATH unless MORLEND_7ZZ names another (tests stand in hostile decoders).
ConfinedRun DecodeWithSevenZip(const std::string& type, const std::string& image, int64_t limit,
                               std::chrono::steady_clock::time_point deadline);

// Kills a decoder still running (and its group). Safe in a signal
// handler: the front-ends' time backstop calls it before they exit.
void KillConfinedDecoder();

}  // namespace mrl
