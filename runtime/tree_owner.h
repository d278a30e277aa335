// A run started by root becomes the BBS tree's own user before it reads
// anything of the tree, so that every file is opened with that user's
// rights: a link planted in the tree then reaches only what its owner could
// reach anyway. The user is the owner of the main directory (its uid, its
// primary group and its supplementary groups), or the one --user names; a
// main directory owned by root leaves the run as root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/command_line.h"

namespace mrl {

struct HostUser {
  uint32_t uid = 0;
  uint32_t gid = 0;
  std::vector<uint32_t> groups;  // supplementary groups
  std::string name;              // empty when the uid has no account
  std::string home;              // the account's home directory
};

// Adds --user NAME to the table; the name is kept in *name.
void AddUserOption(CommandLine& command_line, std::string* name);

// The user a root run becomes: the account `name` names, else the owner of
// `directory` (an owner without an account keeps the directory's group and
// no supplementary groups). False with a message when the account or the
// directory cannot be found.
bool FindTreeUser(const std::string& directory, const std::string& name, HostUser* user,
                  std::string* error);

// Becomes the user for good: groups, gid and uid, real, effective and
// saved, so nothing can turn back to root. 0 or the errno.
int BecomeUser(const HostUser& user);

// For a program's main, before it reads anything of the tree in the current
// directory: run as root, becomes the tree's user (or `name`'s), with HOME,
// USER and LOGNAME as that user's login gives them; run as another user,
// `name` must be that user. False after one line on stderr
// ("PROGRAM: ...; nothing was done.").
bool RunAsTreeOwner(const char* program, const std::string& name);

}  // namespace mrl
