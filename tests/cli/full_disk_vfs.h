#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <map>
#include <mutex>

namespace tavrinel::test_support {

// A disk that fills up after a given number of commits, for results databases opened in this
// process: the default SQLite VFS, except that once commitsBeforeFull transactions have gone
// into a write-ahead log, every further write to one fails as on a full disk (SQLITE_FULL). It
// counts the commits as it goes (a frame whose header carries the database size ends one). The
// default VFS for as long as it lives; one at a time.
class FullDiskVfs {
  public:
    static constexpr long kNeverFull = -1;

    explicit FullDiskVfs(long commitsBeforeFull = kNeverFull)
        : commitsBeforeFull_(commitsBeforeFull) {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "tavrinel-full-disk";
        vfs_.pNext = nullptr;
        vfs_.pAppData = this;
        vfs_.szOsFile = static_cast<int>(ExtraOffset(base_) + sizeof(Extra));
        vfs_.xOpen = &FullDiskVfs::Open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FullDiskVfs() { sqlite3_vfs_unregister(&vfs_); }
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    long commits() const {
        std::lock_guard lock(mutex_);
        return commits_;
    }

  private:
    // What this VFS keeps after the base VFS's own file object.
    struct Extra {
        FullDiskVfs* owner;
        const sqlite3_io_methods* base;
        bool log;
    };

    static std::size_t ExtraOffset(const sqlite3_vfs* base) {
        const std::size_t align = alignof(Extra);
        return (static_cast<std::size_t>(base->szOsFile) + align - 1) / align * align;
    }
    Extra* extraOf(sqlite3_file* file) const {
        return reinterpret_cast<Extra*>(reinterpret_cast<char*>(file) + ExtraOffset(base_));
    }

    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                    int* outFlags) {
        auto* self = static_cast<FullDiskVfs*>(vfs->pAppData);
        const int code = self->base_->xOpen(self->base_, name, file, flags, outFlags);
        if (code != SQLITE_OK || file->pMethods == nullptr) {
            return code;
        }
        Extra* extra = self->extraOf(file);
        extra->owner = self;
        extra->base = file->pMethods;
        extra->log = (flags & SQLITE_OPEN_WAL) != 0;
        std::lock_guard lock(self->mutex_);
        // The base's methods but for writing, which looks at the log first.
        auto [entry, added] = self->methods_.try_emplace(file->pMethods, *file->pMethods);
        if (added) {
            entry->second.xWrite = &FullDiskVfs::Write;
        }
        file->pMethods = &entry->second;
        return SQLITE_OK;
    }

    static int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
        // There is one at a time; the base's own file object is at the start of file.
        auto* self = static_cast<FullDiskVfs*>(sqlite3_vfs_find("tavrinel-full-disk")->pAppData);
        const Extra* extra = self->extraOf(file);
        if (extra->log && (amount == 24 || (amount == 32 && offset == 0))) {
            // A frame starts with a 24-byte header, the log with a 32-byte one; a frame that ends
            // a transaction carries the database's size in pages at bytes 4 to 7.
            std::lock_guard lock(self->mutex_);
            if (self->commitsBeforeFull_ != kNeverFull &&
                self->commits_ >= self->commitsBeforeFull_) {
                return SQLITE_FULL;
            }
            const auto* bytes = static_cast<const unsigned char*>(data);
            if (amount == 24 && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0) {
                ++self->commits_;
            }
        }
        return extra->base->xWrite(file, data, amount, offset);
    }

    sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
    long commitsBeforeFull_;
    mutable std::mutex mutex_;
    long commits_ = 0;
    std::map<const sqlite3_io_methods*, sqlite3_io_methods> methods_;
};

}  // namespace tavrinel::test_support
