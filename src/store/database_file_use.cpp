#include "store/database_file_use.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "posix/unique_fd.h"
#include "store/store_error.h"

namespace tavrinel::store {
namespace {

// SQLite locks the bytes from 0x40000000 on (its pending, reserved and shared bytes); this one
// is well clear of them, so the writer's lock never meets SQLite's own.
constexpr off_t kWriterLockByte = 0x3FFF0000;
// Where the writer records the path it opened the file by.
constexpr const char* kWriterAttribute = "user.tavrinel.writer";

// A file some database object of this process uses.
struct UsedFile {
    dev_t device;
    ino_t inode;
    std::vector<int> descriptors;  // every one opened on it here, closed once it is unused
    int lockDescriptor = -1;       // the writer's, while there is one
    std::string writer;            // the path the writer of this process opened it by
    int uses = 0;
};

std::mutex gMutex;
std::vector<UsedFile> gFiles;  // guarded by gMutex

UsedFile& FileOf(dev_t device, ino_t inode) {
    const auto found = std::find_if(gFiles.begin(), gFiles.end(), [&](const UsedFile& file) {
        return file.device == device && file.inode == inode;
    });
    if (found != gFiles.end()) {
        return *found;
    }
    return gFiles.emplace_back(UsedFile{device, inode, {}, -1, {}, 0});
}

// The path the writer holding descriptor's file recorded; empty when none is.
std::string RecordedWriter(int descriptor) {
    std::string path(4096, '\0');
    const ssize_t size = ::fgetxattr(descriptor, kWriterAttribute, path.data(), path.size());
    path.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return path;
}

std::string InUse(const std::filesystem::path& file, const std::string& writer, bool here) {
    const std::string by = writer.empty() ? std::string() : " (opened as " + writer + ")";
    return "The database " + file.string() +
           (here ? " is already open for writing in this process" + by +
                       "; close it first or choose another database file."
                 : " is in use by another Tavrinel process" + by +
                       "; wait for it to end or choose another database file.");
}

std::string Absolute(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return (error ? file : absolute).string();
}

}  // namespace

bool DatabaseFileUse::writerHolds(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return false;
    }
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = kWriterLockByte;
    range.l_len = 1;
    const std::lock_guard lock(gMutex);
    const auto used = std::find_if(gFiles.begin(), gFiles.end(), [&](const UsedFile& known) {
        return known.device == info.st_dev && known.inode == info.st_ino;
    });
    if (used != gFiles.end()) {
        if (!used->writer.empty()) {
            return true;
        }
        // A descriptor of its own would drop this process's POSIX locks on the file (SQLite's)
        // when closed: ask through one already open.
        if (!used->descriptors.empty()) {
            return ::fcntl(used->descriptors.front(), F_OFD_GETLK, &range) == 0 &&
                   range.l_type != F_UNLCK;
        }
    }
    const posix::UniqueFd descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    return descriptor && ::fcntl(descriptor.get(), F_OFD_GETLK, &range) == 0 &&
           range.l_type != F_UNLCK;
}

DatabaseFileUse DatabaseFileUse::forWriting(const std::filesystem::path& file) {
    DatabaseFileUse use;  // released after the registry's lock
    std::unique_lock lock(gMutex);
    const int descriptor =
        ::open(file.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);  // as SQLite would
    if (descriptor < 0) {
        const int error = errno;
        struct stat existing {};
        const bool exists = ::stat(file.c_str(), &existing) == 0;
        lock.unlock();
        if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
            throw StoreError(file.string() + " is read-only (" + std::strerror(error) +
                             "): results cannot be stored in it. Make it writable or choose "
                             "another file; it was left unchanged.");
        }
        throw StoreError("Cannot " + std::string(exists ? "open " : "create ") + file.string() +
                         ": " + std::strerror(error) + ".");
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(descriptor);  // no database of this process: no lock of SQLite's on it
        lock.unlock();
        throw StoreError("Cannot open " + file.string() + ": " +
                         (error == EINVAL ? std::string("it is not a regular file")
                                          : std::string(std::strerror(error))) +
                         ".");
    }
    UsedFile& used = FileOf(info.st_dev, info.st_ino);
    used.descriptors.push_back(descriptor);
    ++used.uses;
    use = DatabaseFileUse(info.st_dev, info.st_ino);
    if (!used.writer.empty()) {
        const std::string writer = used.writer;
        lock.unlock();
        throw StoreError(InUse(file, writer, true));
    }
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = kWriterLockByte;
    range.l_len = 1;
    if (::fcntl(descriptor, F_OFD_SETLK, &range) != 0) {
        const int error = errno;
        lock.unlock();
        if (error == EAGAIN || error == EACCES) {
            throw StoreError(InUse(file, RecordedWriter(descriptor), false));
        }
        throw StoreError("Cannot lock " + file.string() + ": " + std::strerror(error) + ".");
    }
    used.lockDescriptor = descriptor;
    used.writer = Absolute(file);
    use.writer_ = true;
    // Only for the message of a writer refused: a file system without the attributes does
    // without it.
    ::fsetxattr(descriptor, kWriterAttribute, used.writer.data(), used.writer.size(), 0);
    return use;
}

DatabaseFileUse DatabaseFileUse::forReading(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return {};
    }
    std::lock_guard lock(gMutex);
    ++FileOf(info.st_dev, info.st_ino).uses;
    return DatabaseFileUse(info.st_dev, info.st_ino);
}

DatabaseFileUse::DatabaseFileUse(DatabaseFileUse&& other) noexcept
    : device_(other.device_),
      inode_(other.inode_),
      counted_(std::exchange(other.counted_, false)),
      writer_(std::exchange(other.writer_, false)) {}

DatabaseFileUse& DatabaseFileUse::operator=(DatabaseFileUse&& other) noexcept {
    if (this != &other) {
        release();
        device_ = other.device_;
        inode_ = other.inode_;
        counted_ = std::exchange(other.counted_, false);
        writer_ = std::exchange(other.writer_, false);
    }
    return *this;
}

DatabaseFileUse::~DatabaseFileUse() { release(); }

void DatabaseFileUse::release() noexcept {
    if (!counted_) {
        return;
    }
    counted_ = false;
    std::lock_guard lock(gMutex);
    const auto found = std::find_if(gFiles.begin(), gFiles.end(), [this](const UsedFile& file) {
        return file.device == device_ && file.inode == inode_;
    });
    if (found == gFiles.end()) {
        return;
    }
    if (writer_ && found->lockDescriptor >= 0) {
        ::fremovexattr(found->lockDescriptor, kWriterAttribute);
        struct flock range {};
        range.l_type = F_UNLCK;
        range.l_whence = SEEK_SET;
        range.l_start = kWriterLockByte;
        range.l_len = 1;
        ::fcntl(found->lockDescriptor, F_OFD_SETLK, &range);
        found->lockDescriptor = -1;
        found->writer.clear();
    }
    writer_ = false;
    if (--found->uses == 0) {
        for (const int descriptor : found->descriptors) {
            ::close(descriptor);
        }
        gFiles.erase(found);
    }
}

bool DatabaseFileUse::isFile(const std::filesystem::path& path) const {
    struct stat info {};
    return counted_ && ::stat(path.c_str(), &info) == 0 && info.st_dev == device_ &&
           info.st_ino == inode_;
}

}  // namespace tavrinel::store
