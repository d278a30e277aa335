// One run over the BBS's data at a time: a second main directory (a copied
// BBS, a second node) may name the same DATA directory. Once RENEGADE.DAT
// is read, the DATA directory, and MsgPath's directory when it is another,
// are locked as the main directory is, before anything is written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bbsfiles/layout.h"
#include "runtime/dos.h"
#include "runtime/run_lock.h"

namespace mrl {

// The host directories RENEGADE.DAT names for the data and the mail, read
// in the layout its size picks (or named, from --layout), each once and
// without the main directory; none when RENEGADE.DAT cannot be read or
// fits no layout (the run then fails on it, or refuses it, as it would).
std::vector<std::string> DataDirectories(Dos& dos, const Layout* named = nullptr);

// Locks them into *locks. False after the one line on stderr that names a
// directory held by another program ("PROGRAM: the BBS directory DIR is in
// use by HOLDER; nothing was done."). A directory that cannot be opened is
// left to the run, which tells of its path.
bool LockDataDirectories(Dos& dos, const char* program, const Layout* named,
                         std::vector<std::unique_ptr<RunLock>>* locks);

}  // namespace mrl
