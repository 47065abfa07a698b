#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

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

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kForkIsUnsafe = true;
#else
inline constexpr bool kForkIsUnsafe = false;
#endif

// Runs body as user and gives its result: in a child process that drops root's rights when
// the tests run as root, else right here. A child that cannot drop them gives false.
// Under AddressSanitizer a child forked while another thread holds the sanitizer's allocator
// lock waits for it forever, so there only the process's effective ids change (for every
// thread) and change back after.
template <typename Body>
bool RunAs(const OrdinaryUser& user, Body body) {
    if (::geteuid() != 0) {
        return body();
    }
    if constexpr (kForkIsUnsafe) {
        std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
        if (::getgroups(static_cast<int>(groups.size()), groups.data()) < 0) {
            return false;
        }
        const gid_t gid = ::getegid();
        struct Restore {
            const std::vector<gid_t>& groups;
            gid_t gid;
            ~Restore() {
                // Back to root: the real and saved ids stayed root's all along.
                if (::seteuid(0) != 0 || ::setegid(gid) != 0 ||
                    ::setgroups(groups.size(), groups.data()) != 0) {
                    std::abort();
                }
            }
        } restore{groups, gid};
        if (::setgroups(0, nullptr) != 0 || ::setegid(user.gid) != 0 || ::seteuid(user.uid) != 0) {
            return false;
        }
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
