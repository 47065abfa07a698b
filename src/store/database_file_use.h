#pragma once

#include <sys/types.h>

#include <filesystem>

namespace tavrinel::store {

// A results database file in use by this process, known by what the file is (device and
// inode) rather than by its name, so that hard links, symbolic links and other spellings of its
// path all meet the same file.
//
// A writer holds an exclusive lock on the file itself: an open-file-description lock on one
// byte that SQLite never locks, taken without waiting. It keeps out a writer in another process
// and a second one in this process under any name, and the kernel drops it when the process
// ends in any way, kill -9 included, so a crash never leaves a stale lock. The path the writer
// opened the file by is recorded on the file (an extended attribute, where the file system
// keeps them), so that a writer refused can name it.
//
// A reader takes no lock; it is counted, because closing any descriptor of a file drops every
// POSIX lock this process holds on it, SQLite's own included: the descriptors opened here stay
// open until no database object of this process uses the file.
class DatabaseFileUse {
  public:
    DatabaseFileUse() = default;  // uses nothing

    // Opens file for writing, creating it empty when missing, and takes the writer's lock.
    // Throws StoreError naming the file: another writer has it (naming the path that writer
    // opened it by, when recorded), or it cannot be opened for writing (with the system's
    // reason; a read-only file is said to be one).
    static DatabaseFileUse forWriting(const std::filesystem::path& file);
    // Counts a reader of file; uses nothing when file cannot be looked at (SQLite then says
    // why).
    static DatabaseFileUse forReading(const std::filesystem::path& file);

    DatabaseFileUse(DatabaseFileUse&& other) noexcept;
    DatabaseFileUse& operator=(DatabaseFileUse&& other) noexcept;
    ~DatabaseFileUse();

    // Whether a writer, in this process or another, holds file now; false when file cannot be
    // looked at.
    static bool writerHolds(const std::filesystem::path& file);

    // Whether path names the file in use now (it was not replaced since).
    bool isFile(const std::filesystem::path& path) const;

  private:
    DatabaseFileUse(dev_t device, ino_t inode) : device_(device), inode_(inode), counted_(true) {}
    void release() noexcept;

    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool counted_ = false;
    bool writer_ = false;
};

}  // namespace tavrinel::store
