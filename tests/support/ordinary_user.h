#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace tavrinel::test_support {

// A user without root's rights to run file checks as: the test's own user, or "nobody" when the
// tests run as root (root writes any file whatever its permission bits say).
struct OrdinaryUser {
    uid_t uid;
    gid_t gid;
};

inline std::optional<OrdinaryUser> FindOrdinaryUser() {
    if (::geteuid() != 0) {
        return OrdinaryUser{::geteuid(), ::getegid()};
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0) {
        return std::nullopt;
    }
    return OrdinaryUser{nobody->pw_uid, nobody->pw_gid};
}

// Runs body as user and gives its result: in a child process that drops root's rights when
// the tests run as root, else right here. A child that cannot drop them gives false.
template <typename Body>
bool RunAs(const OrdinaryUser& user, Body body) {
    if (::geteuid() != 0) {
        return body();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped =
            ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0;
        ::_exit(dropped && body() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

}  // namespace tavrinel::test_support
