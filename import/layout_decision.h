// Which of the BBS's record layouts the tree in the current directory is
// written in, told from its own files before anything is written: the
// exact size of RENEGADE.DAT picks the candidate family, and every record
// file the run will use must then fit it. A tree that fits no family, or a
// family only in part, is refused.
#pragma once

#include <string>

#include "bbsfiles/layout.h"
#include "runtime/dos.h"

namespace mrl {

struct LayoutDecision {
  const Layout* layout = nullptr;  // the family the run reads through
  // When refused: the file and the check it failed, for one line on stderr.
  std::string refusal;
  bool refused() const { return !refusal.empty(); }
};

// `named` (from --layout) replaces the choice by RENEGADE.DAT's size; the
// record files must fit it all the same. Missing files, a file shorter than
// one record, and an FBASES.DAT or USERS.DAT whose last record is partial
// without fitting another family pass: the run then meets them as it
// always has. Reads only.
LayoutDecision DecideLayout(Dos& dos, const Layout* named = nullptr);

}  // namespace mrl
