/*
 * Drops root in favour of another host user before a program starts its work. RunAsTreeOwner
 * drives it: FindTreeUser fills a HostUser from the account database or from the directory's stat,
 * and BecomeUser then applies it to the process. An empty name means that no user was asked for,
 * and it is tested at each stage. A false return means the caller must stop, since an identity
 * change may have got only part of the way.
 */
#include "runtime/tree_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mrl {
namespace {

// getpwnam_r returns 0 with a null result when no such account exists, so both are tested. The
// strings in entry point into buffer, which must outlive them.
bool LookUpName(const std::string& name, passwd* entry, std::vector<char>& buffer) {
  passwd* found = nullptr;
  return getpwnam_r(name.c_str(), entry, buffer.data(), buffer.size(), &found) == 0 &&
         found != nullptr;
}

bool LookUpUid(uid_t uid, passwd* entry, std::vector<char>& buffer) {
  passwd* found = nullptr;
  return getpwuid_r(uid, entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

std::vector<uint32_t> GroupsOf(const char* name, gid_t gid) {
  int count = 64;
  std::vector<gid_t> list(static_cast<size_t>(count));
  // A list that is too short makes the call fail with the needed size in count: for 70 groups the
  // second call gets 70 slots. A second failure yields no groups.
  if (getgrouplist(name, gid, list.data(), &count) < 0) {
    list.resize(static_cast<size_t>(count));
    if (getgrouplist(name, gid, list.data(), &count) < 0) count = 0;
  }
  return std::vector<uint32_t>(list.begin(), list.begin() + count);
}

}  // namespace

void AddUserOption(CommandLine& command_line, std::string* name) {
  command_line.AddValue("user", 0, "NAME",
                        "run as root: run as user NAME (default: the owner of the\n"
                        "current directory; root's own directory stays root's)",
                        CommandLine::NonEmpty("--user needs a user name", name));
}

bool FindTreeUser(const std::string& directory, const std::string& name, HostUser* user,
                  std::string* error) {
  std::vector<char> buffer(16384);
  passwd entry{};
  if (!name.empty()) {
    if (!LookUpName(name, &entry, buffer)) {
      *error = "no user " + name;
      return false;
    }
  } else {
    struct stat st;
    if (stat(directory.c_str(), &st) != 0) {
      *error = "cannot read the owner of " + directory + " (" + std::strerror(errno) + ")";
      return false;
    }
    if (!LookUpUid(st.st_uid, &entry, buffer)) {
      // An owner without an account: its uid and the directory's group.
      *user = HostUser{st.st_uid, st.st_gid, {}, {}, {}};
      return true;
    }
  }
  user->uid = entry.pw_uid;
  user->gid = entry.pw_gid;
  user->name = entry.pw_name;
  user->home = entry.pw_dir;
  user->groups = GroupsOf(entry.pw_name, entry.pw_gid);
  return true;
}

int BecomeUser(const HostUser& user) {
  const std::vector<gid_t> groups(user.groups.begin(), user.groups.end());
  // Groups and gid go first, because changing them needs the root rights that setresuid gives up.
  if (setgroups(groups.size(), groups.data()) != 0) return errno;
  if (setresgid(user.gid, user.gid, user.gid) != 0) return errno;
  if (setresuid(user.uid, user.uid, user.uid) != 0) return errno;
  // Root cannot be had back (with uid 0 itself there is nothing to lose).
  if (user.uid != 0 && (setuid(0) == 0 || seteuid(0) == 0)) return EPERM;
  return 0;
}

bool RunAsTreeOwner(const char* program, const std::string& name) {
  if (geteuid() != 0) {
    if (name.empty()) return true;
    std::vector<char> buffer(16384);
    passwd entry{};
    // Uids are compared, not names, so a second account name for the same uid is accepted.
    if (LookUpName(name, &entry, buffer) && entry.pw_uid == geteuid()) return true;
    std::fprintf(stderr, "%s: only root can run as another user (%s); nothing was done.\n", program,
                 name.c_str());
    return false;
  }
  HostUser user;
  std::string error;
  if (!FindTreeUser(".", name, &user, &error)) {
    std::fprintf(stderr, "%s: %s; nothing was done.\n", program, error.c_str());
    return false;
  }
  // Leaves before BecomeUser, so the groups and environment stay untouched. A --user naming a uid
  // 0 account goes through the full switch.
  if (name.empty() && user.uid == 0) return true;  // the tree is root's own
  if (const int err = BecomeUser(user); err != 0) {
    std::fprintf(stderr, "%s: cannot become user %s (uid %u) (%s); nothing was done.\n", program,
                 user.name.empty() ? "?" : user.name.c_str(), user.uid, std::strerror(err));
    return false;
  }
  if (!user.name.empty()) {
    setenv("HOME", user.home.c_str(), 1);
    setenv("USER", user.name.c_str(), 1);
    setenv("LOGNAME", user.name.c_str(), 1);
  }
  return true;
}

}  // namespace mrl
