#pragma once

#include <filesystem>

namespace tavrinel::store {

// Holds an exclusive flock() on a lock file for as long as it lives, so that a second process
// (or a second opener in this one) is refused instead of writing the same database. The kernel
// drops the lock when the process ends in any way, kill -9 included, so a crash never leaves a
// stale lock; the file itself stays behind, empty, and is reused.
class ExclusiveFileLock {
  public:
    // Creates lockFile if needed and takes the lock without waiting. Throws StoreError naming
    // the database when another holder has it or the lock file cannot be made.
    ExclusiveFileLock(const std::filesystem::path& lockFile, const std::filesystem::path& database);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace tavrinel::store
