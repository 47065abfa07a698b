#include "store/exclusive_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "store/store_error.h"

namespace tavrinel::store {

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& lockFile,
                                     const std::filesystem::path& database) {
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) {
        // A lock file left by another user, or a read-only folder: flock needs no write access.
        fd_ = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0) {
        throw StoreError("Cannot create the lock file " + lockFile.string() + " for " +
                         database.string() + ": " + std::strerror(errno) + ".");
    }
    int result = 0;
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) {
            throw StoreError("The database " + database.string() +
                             " is in use by another Tavrinel process; wait for it to end or "
                             "choose another database file.");
        }
        throw StoreError("Cannot lock " + lockFile.string() + " for " + database.string() + ": " +
                         std::strerror(error) + ".");
    }
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock
    }
}

}  // namespace tavrinel::store
