#include "posix/replace_file.h"

#include "posix/write_all.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "posix/unique_fd.h"

namespace tavrinel::posix {
namespace {

namespace fs = std::filesystem;

// Closes now and says whether the file system reported no error (some report late).
bool CloseReporting(UniqueFd& fd) { return ::close(fd.release()) == 0; }

std::string ErrorText(int error) { return std::strerror(error); }

// Taken when the refusal is made, before anything let go afterwards can change errno.
ReplaceOutcome Refused(std::string reason, int error = errno) {
    return {false, std::move(reason), error};
}

// Named temporary files of running replacements, kept where a signal handler or a process
// about to end can read them: a slot is free (0), being filled (1), listed (2), being removed
// (3) or removed (4).
struct ListedName {
    std::atomic<int> state{0};
    char path[PATH_MAX];
};
ListedName gListedNames[32];

// Keeps one path in gListedNames for as long as it lives.
class Listing {
  public:
    explicit Listing(const std::string& path) {
        if (path.size() >= PATH_MAX) {
            return;
        }
        for (ListedName& slot : gListedNames) {
            int expected = 0;
            if (slot.state.compare_exchange_strong(expected, 1)) {
                std::memcpy(slot.path, path.c_str(), path.size() + 1);
                slot.state.store(2);
                slot_ = &slot;
                return;
            }
        }
    }
    ~Listing() {
        if (slot_ == nullptr) {
            return;
        }
        int expected = 2;
        while (!slot_->state.compare_exchange_weak(expected, 0)) {
            if (expected == 4) {  // removed meanwhile by RemoveReplaceTemporaries()
                slot_->state.store(0);
                return;
            }
            expected = 2;
        }
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    bool listed() const { return slot_ != nullptr; }

  private:
    ListedName* slot_ = nullptr;
};

// The file a path finally names: each symbolic link on the last component is followed, also
// one that names a file not yet there. The folders on the way are left to the system.
fs::path FollowLinks(fs::path path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
            return path;
        }
        link.resize(static_cast<std::size_t>(length));
        path = path.parent_path() / fs::path(link);  // an absolute link replaces the whole
    }
    return path;
}

// The process's umask, read without changing it (changing it would race other threads).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
    }
    return 022;
}

// Letters from the kernel's random source, so that no one can name the temporary beforehand.
std::string RandomSuffix() {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, 12> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::random_device device;
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(device());
        }
    }
    std::string suffix;
    for (const unsigned char byte : bytes) {
        suffix += kLetters[byte % (sizeof kLetters - 1)];
    }
    return suffix;
}

// A hidden name in folder that no user file has and that says what it is.
fs::path TemporaryName(const fs::path& folder, const fs::path& target, std::string_view tag) {
    return folder /
           ("." + target.filename().string() + "." + std::string(tag) + "-" + RandomSuffix());
}

// The new content while it is being written: without a name where the file system allows,
// else under a listed temporary name.
struct Temporary {
    UniqueFd fd;
    fs::path name;  // empty while the file has none
    std::optional<Listing> listing;

    Temporary() = default;
    Temporary(Temporary&&) = delete;
    ~Temporary() { dropName(); }

    void dropName() {
        if (!name.empty()) {
            ::unlink(name.c_str());
            name.clear();
        }
    }
};

// Makes an empty temporary file in folder with the given mode (the umask applies). Returns
// false with errno set when the folder does not take one.
bool MakeTemporary(const fs::path& folder, const fs::path& target, std::string_view tag,
                   mode_t mode, bool keepName, Temporary& temporary) {
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    const int unnamed = ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (unnamed >= 0) {
        temporary.fd.reset(unnamed);
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return false;
    }
    // The file system cannot make a file without a name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = TemporaryName(where, target, tag);
        if (keepName) {
            temporary.listing.emplace(name.string());
            if (!temporary.listing->listed()) {
                temporary.listing.reset();
                errno = EMFILE;
                return false;
            }
        }
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            temporary.listing.reset();
            errno = error;
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        temporary.fd.reset(fd);
        if (keepName) {
            temporary.name = name;
            ::fchmod(fd, mode & ~CurrentUmask());
        } else {
            ::unlink(name.c_str());
        }
        return true;
    }
    errno = EEXIST;
    return false;
}

// Gives the temporary file owner, group, mode and extended attributes of the target. False
// when any of them cannot be carried over.
bool CarryMetadata(int targetFd, const struct stat& target, int temporaryFd) {
    struct stat created {};
    if (::fstat(temporaryFd, &created) != 0) {
        return false;
    }
    if ((created.st_uid != target.st_uid || created.st_gid != target.st_gid) &&
        ::fchown(temporaryFd, target.st_uid, target.st_gid) != 0) {
        return false;
    }
    if (::fchmod(temporaryFd, target.st_mode & 07777) != 0) {
        return false;
    }
    std::vector<char> names;
    ssize_t listed = 0;
    do {
        listed = ::flistxattr(targetFd, nullptr, 0);
        if (listed <= 0) {
            return listed == 0 || errno == ENOTSUP;
        }
        names.resize(static_cast<std::size_t>(listed));
        listed = ::flistxattr(targetFd, names.data(), names.size());
    } while (listed < 0 && errno == ERANGE);
    if (listed < 0) {
        return false;
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        ssize_t size = 0;
        do {
            size = ::fgetxattr(targetFd, name, nullptr, 0);
            if (size < 0) {
                break;
            }
            value.resize(static_cast<std::size_t>(size));
            size = ::fgetxattr(targetFd, name, value.data(), value.size());
        } while (size < 0 && errno == ERANGE);
        if (size < 0) {
            if (errno == ENODATA) {
                continue;  // removed since it was listed
            }
            return false;
        }
        if (::fsetxattr(temporaryFd, name, value.data(), static_cast<std::size_t>(size), 0) != 0 &&
            errno != ENOTSUP) {
            return false;
        }
    }
    return true;
}

// Gives a file without a name the name path; fails if path exists (a symbolic link included:
// it is never followed).
bool LinkUnnamed(int fd, const fs::path& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    // Without /proc, only a process with the right to open any file may link by descriptor.
    return errno != EEXIST && ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

void SyncFolder(const fs::path& folder) {
    const UniqueFd dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) {
        ::fsync(dir.get());
    }
}

// Puts the complete temporary file in place of target; a rename replaces whatever stands there
// (a symbolic link itself, not the file it names). False with errno set when it cannot.
bool MoveIntoPlace(Temporary& temporary, const fs::path& target, std::string_view tag) {
    const fs::path folder = target.parent_path();
    if (temporary.name.empty()) {
        // Without a name: a new file takes the target's name directly; an existing one needs
        // a listed name to be renamed from.
        struct stat existing {};
        if (::lstat(target.c_str(), &existing) != 0 && errno == ENOENT) {
            if (!LinkUnnamed(temporary.fd.get(), target)) {
                return false;
            }
            SyncFolder(folder);
            return true;
        }
        for (int attempt = 0; attempt < 100 && temporary.name.empty(); ++attempt) {
            const fs::path name = TemporaryName(folder, target, tag);
            temporary.listing.emplace(name.string());
            if (!temporary.listing->listed()) {
                temporary.listing.reset();
                errno = EMFILE;
                return false;
            }
            if (LinkUnnamed(temporary.fd.get(), name)) {
                temporary.name = name;
            } else {
                const int error = errno;
                temporary.listing.reset();
                errno = error;
                if (errno != EEXIST) {
                    return false;
                }
            }
        }
        if (temporary.name.empty()) {
            return false;
        }
    }
    if (::rename(temporary.name.c_str(), target.c_str()) != 0) {
        return false;
    }
    temporary.name.clear();
    temporary.listing.reset();
    SyncFolder(folder);
    return true;
}

// Writes bytes over the file itself, so that every name and attribute of it stays.
bool RewriteInPlace(UniqueFd& targetFd, const fs::path& target,
                    std::span<const std::string_view> pieces, mode_t newFileMode) {
    if (!targetFd) {
        targetFd.reset(
            ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, newFileMode));
        if (!targetFd) {
            return false;
        }
    }
    off_t size = 0;
    for (const std::string_view piece : pieces) {
        size += static_cast<off_t>(piece.size());
    }
    return WriteAll(targetFd.get(), pieces) && ::ftruncate(targetFd.get(), size) == 0 &&
           ::fsync(targetFd.get()) == 0 && CloseReporting(targetFd);
}

fs::path TemporaryFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr && *tmpdir != '\0' ? fs::path(tmpdir) : fs::path("/tmp");
}

// Opens what stands at target for the strict rule: nothing (a new file), or a regular file the
// user may write; anything else is refused with its reason.
std::optional<std::string> OpenRegularFile(const fs::path& target, UniqueFd& targetFd,
                                           struct stat& existing) {
    if (::lstat(target.c_str(), &existing) != 0) {
        return errno == ENOENT ? std::nullopt : std::optional(ErrorText(errno));
    }
    if (S_ISLNK(existing.st_mode)) {
        return "it is a symbolic link";
    }
    if (S_ISDIR(existing.st_mode)) {
        return "it is a folder";
    }
    if (!S_ISREG(existing.st_mode)) {
        return "it is not a regular file (a device, a pipe or a socket)";
    }
    // Root may write any file; one that nobody may write stays as it is for root too.
    if ((existing.st_mode & 0222) == 0) {
        return "it is read-only";
    }
    // Opening for writing (without emptying) is the check of the user's rights; O_NONBLOCK and
    // O_NOFOLLOW keep a pipe or a link put there meanwhile from holding or redirecting it.
    targetFd.reset(
        ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!targetFd) {
        if (errno == ELOOP) {
            return "it is a symbolic link";
        }
        return errno == EACCES || errno == EPERM || errno == EROFS
                   ? "it is not writable: " + ErrorText(errno)
                   : ErrorText(errno);
    }
    if (::fstat(targetFd.get(), &existing) != 0) {
        return ErrorText(errno);
    }
    if (!S_ISREG(existing.st_mode)) {
        return "it is not a regular file (a device, a pipe or a socket)";
    }
    return std::nullopt;
}

ReplaceOutcome ReplaceRegularFile(const fs::path& target, std::span<const std::string_view> pieces,
                                  const ReplaceRules& rules) {
    UniqueFd targetFd;
    struct stat existing {};
    if (const auto refusal = OpenRegularFile(target, targetFd, existing)) {
        return Refused(*refusal, 0);
    }
    Temporary temporary;
    if (!MakeTemporary(target.parent_path(), target, rules.temporaryTag,
                       targetFd ? 0600 : rules.newFileMode, true, temporary)) {
        return Refused("no temporary file can be made in its folder: " + ErrorText(errno));
    }
    if (!WriteAll(temporary.fd.get(), pieces) || ::fsync(temporary.fd.get()) != 0) {
        return Refused("the content could not be written: " + ErrorText(errno));
    }
    if (targetFd) {
        // Where owner or attributes cannot be carried over, the new file keeps the owner's
        // rights only, which never gives anyone more than the old one did.
        CarryMetadata(targetFd.get(), existing, temporary.fd.get());
    }
    if (!MoveIntoPlace(temporary, target, rules.temporaryTag)) {
        return Refused("the new content could not take its place: " + ErrorText(errno));
    }
    return {true, ""};
}

ReplaceOutcome ReplaceAsAPlainWrite(const fs::path& requested,
                                    std::span<const std::string_view> pieces,
                                    const ReplaceRules& rules) {
    const fs::path target = FollowLinks(requested);
    const fs::path folder = target.parent_path();

    // The target's own protections decide: opening it for writing (without emptying it) is
    // the check, and root's rights count as they would for a plain write.
    UniqueFd targetFd(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    struct stat existing {};
    if (targetFd) {
        if (::fstat(targetFd.get(), &existing) != 0) {
            return Refused(ErrorText(errno));
        }
        if (!S_ISREG(existing.st_mode)) {
            // A device or a pipe takes the bytes as they come.
            if (WriteAll(targetFd.get(), pieces) && CloseReporting(targetFd)) {
                return {true, ""};
            }
            return Refused(ErrorText(errno));
        }
    } else if (errno != ENOENT) {
        return Refused(ErrorText(errno));
    }

    // The whole content first, beside the target so that it can be renamed over it, or where
    // the folder takes no new file, elsewhere, just to make sure it fits.
    Temporary temporary;
    const mode_t mode = targetFd ? 0600 : rules.newFileMode;
    const bool beside = MakeTemporary(folder, target, rules.temporaryTag, mode, true, temporary);
    if (!beside && targetFd && (errno == EACCES || errno == EPERM)) {
        if (!MakeTemporary(TemporaryFolder(), target, rules.temporaryTag, 0600, false, temporary)) {
            return Refused(ErrorText(errno));
        }
    } else if (!beside) {
        return Refused(ErrorText(errno));
    }
    if (!WriteAll(temporary.fd.get(), pieces) || ::fsync(temporary.fd.get()) != 0) {
        return Refused(ErrorText(errno));
    }

    const bool renameKeepsAll =
        beside && (!targetFd || (existing.st_nlink == 1 &&
                                 CarryMetadata(targetFd.get(), existing, temporary.fd.get())));
    if (renameKeepsAll && MoveIntoPlace(temporary, target, rules.temporaryTag)) {
        return {true, ""};
    }
    temporary.dropName();
    temporary.fd.reset();  // frees its space before the target grows
    if (RewriteInPlace(targetFd, target, pieces, rules.newFileMode)) {
        return {true, ""};
    }
    return Refused(ErrorText(errno));
}

}  // namespace

ReplaceOutcome ReplaceFile(const fs::path& target, std::span<const std::string_view> pieces,
                           const ReplaceRules& rules) {
    if (target.empty() || !target.has_filename()) {
        return Refused("it names no file", target.empty() ? ENOENT : EISDIR);
    }
    return rules.target == TargetRule::kRegularFileOnly
               ? ReplaceRegularFile(target, pieces, rules)
               : ReplaceAsAPlainWrite(target, pieces, rules);
}

fs::path FinalTarget(const fs::path& path) { return FollowLinks(path); }

bool WriteAll(int fd, std::span<const std::string_view> pieces) {
    for (std::string_view bytes : pieces) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    return true;
}

void RemoveReplaceTemporaries() {
    for (ListedName& slot : gListedNames) {
        int expected = 2;
        if (slot.state.compare_exchange_strong(expected, 3)) {
            ::unlink(slot.path);
            slot.state.store(4);
        }
    }
}

}  // namespace tavrinel::posix
