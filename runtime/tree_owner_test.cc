/*
 * Checks the lookup and the switch of user against the real account database and real directory
 * owners. FindTreeUser is called directly, as it changes nothing in the process, while
 * RunAsTreeOwner runs in a child that reports its resulting identity as one line of text. Both
 * tests need root and an account for uid 65534, and are skipped otherwise.
 */
#include "runtime/tree_owner.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "testing/process.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

// An account that surely exists on a Debian host, and a uid that has none.
constexpr uid_t kNobody = 65534;
constexpr uid_t kNoAccount = 54321;

TEST(TreeOwner, FindsTheUserARootRunBecomes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to chown";
  const passwd* nobody = getpwuid(kNobody);
  if (nobody == nullptr) GTEST_SKIP() << "no account for uid 65534";
  // getpwuid returns storage that a later lookup may overwrite, so the name is copied out at once.
  const std::string nobody_name = nobody->pw_name;
  const gid_t nobody_gid = nobody->pw_gid;
  TempDir tmp;
  tmp.MakeDir("bbs");
  tmp.MakeDir("orphan");
  // Group 4242 is there to differ from the account's primary group, which shows which of the two
  // FindTreeUser took.
  ASSERT_EQ(chown(tmp.Join("bbs").c_str(), kNobody, 4242), 0);
  ASSERT_EQ(chown(tmp.Join("orphan").c_str(), kNoAccount, 4343), 0);
  struct Case {
    const char* label;
    std::string directory, name;
    bool found;
    uid_t uid;
    gid_t gid;
  };
  const Case cases[] = {
      // The account's primary group, not the directory's.
      {"directory owned by an account", tmp.Join("bbs"), "", true, kNobody, nobody_gid},
      {"owner without an account", tmp.Join("orphan"), "", true, kNoAccount, 4343},
      {"root's own directory", tmp.path(), "", true, 0, 0},
      {"--user names another", tmp.Join("orphan"), nobody_name, true, kNobody, nobody_gid},
      {"--user names nobody known", tmp.Join("bbs"), "no-such-user-here", false, 0, 0},
      {"directory missing", tmp.Join("gone"), "", false, 0, 0},
  };
  for (const Case& c : cases) {
    HostUser user;
    std::string error;
    EXPECT_EQ(FindTreeUser(c.directory, c.name, &user, &error), c.found) << c.label;
    // On failure only the message matters; the uid and gid in such a row are fillers.
    if (!c.found) {
      EXPECT_FALSE(error.empty()) << c.label;
      continue;
    }
    EXPECT_EQ(user.uid, c.uid) << c.label;
    EXPECT_EQ(user.gid, c.gid) << c.label;
  }
}

// In a child: runs the switch in dir and writes what the process then is.
std::string SwitchInChild(const std::string& dir, const std::string& name) {
  // The switch cannot be undone, so it must not happen in the test process, which still needs root
  // for the next case.
  return InChild([&dir, &name] {
    if (chdir(dir.c_str()) != 0) _exit(3);
    const bool ok = RunAsTreeOwner("test", name);
    uid_t r, e, s;
    getresuid(&r, &e, &s);
    gid_t gr, ge, gs;
    getresgid(&gr, &ge, &gs);
    // Tried only after the ids are read, since a success would change them. It succeeds while the
    // process is still root, hence "root again" in the rows that keep uid 0.
    const bool back = setuid(0) == 0;
    return std::string(ok ? "ok" : "refused") + " uid " + std::to_string(r) + "/" +
           std::to_string(e) + "/" + std::to_string(s) + " gid " + std::to_string(gr) + "/" +
           std::to_string(ge) + "/" + std::to_string(gs) + (back ? " root again" : "") +
           " groups " + std::to_string(getgroups(0, nullptr)) + " home " +
           (std::getenv("HOME") ? std::getenv("HOME") : "");
  });
}

// Each row covers one way through RunAsTreeOwner: an owner without an account, root's own
// directory, a failed lookup and a named account. The bbs directory belongs to a uid without an
// account, so the last row can reach uid 65534 only through the name.
TEST(TreeOwner, ARootRunBecomesTheOwnerForGood) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to change user";
  const passwd* nobody = getpwuid(kNobody);
  if (nobody == nullptr) GTEST_SKIP() << "no account for uid 65534";
  const std::string nobody_name = nobody->pw_name;
  const std::string nobody_home = nobody->pw_dir;
  const std::string ids = "65534/65534/65534";
  const std::string g = std::to_string(nobody->pw_gid);
  const std::string gids = g + "/" + g + "/" + g;
  TempDir tmp;
  tmp.MakeDir("bbs");
  ASSERT_EQ(chown(tmp.Join("bbs").c_str(), kNoAccount, 4343), 0);
  struct Case {
    const char* label;
    std::string dir, name, expected;
  };
  const Case cases[] = {
      {"owner without an account: its uid, the directory's group, no other groups", tmp.Join("bbs"),
       "", "ok uid 54321/54321/54321 gid 4343/4343/4343 groups 0"},
      {"root's own directory stays root's", tmp.path(), "", "ok uid 0/0/0 gid 0/0/0 root again"},
      {"an unknown --user: nothing changes", tmp.Join("bbs"), "no-such-user-here",
       "refused uid 0/0/0 gid 0/0/0 root again"},
      {"--user names an account: its groups and home", tmp.Join("bbs"), nobody_name,
       "ok uid " + ids + " gid " + gids + " groups 1 home " + nobody_home},
  };
  for (const Case& c : cases) {
    const std::string got = SwitchInChild(c.dir, c.name);
    // Only the start of the report is compared, so a row leaves out what depends on the host: the
    // rows that stay root stop before the group count, and the first stops before HOME.
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.label << ": " << got;
  }
}

}  // namespace
}  // namespace mrl
