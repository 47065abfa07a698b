#include "export/export_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "support/case_name.h"
#include "support/ordinary_user.h"

namespace tavrinel::exports {
namespace {

namespace fs = std::filesystem;
using test_support::FindOrdinaryUser;
using test_support::OrdinaryUser;

constexpr std::string_view kOld = "old content\r\n";
constexpr std::string_view kNew = "new\r\n";

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, std::string_view bytes, mode_t mode, uid_t uid, gid_t gid) {
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

struct stat StatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

std::set<std::string> NamesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        names.insert(entry.path().lexically_relative(dir).string());
    }
    return names;
}

// One layout of files: the path the export is given, and the file that must end up with the
// new content, or keep its old one.
struct Layout {
    fs::path given;
    fs::path named;
};

struct WriterCase {
    std::string name;
    // Makes the files in dir, which belongs to user, and says where the export goes.
    std::function<Layout(const fs::path& dir, const OrdinaryUser& user)> prepare;
    bool written;
    // What else must hold afterwards.
    std::function<void(const fs::path& dir, const OrdinaryUser& user)> check = {};
    bool needsRoot = false;  // to make the files (skipped where the tests lack root's rights)
    bool asRoot = false;     // the writer itself runs with root's rights
};

std::ostream& operator<<(std::ostream& out, const WriterCase& c) { return out << c.name; }

class WriterTest : public ::testing::TestWithParam<WriterCase> {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tavrinel-writer-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ::chmod(dir_.c_str(), 0755);
    }
    void TearDown() override {
        ::chmod(dir_.c_str(), 0755);
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_P(WriterTest, FollowsTheUsersRules) {
    const WriterCase& c = GetParam();
    const std::optional<OrdinaryUser> user = FindOrdinaryUser();
    if (!user) {
        GTEST_SKIP() << "no unprivileged user to run the export as";
    }
    if ((c.needsRoot || c.asRoot) && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root's rights";
    }
    ASSERT_EQ(::chown(dir_.c_str(), user->uid, user->gid), 0);
    const Layout layout = c.prepare(dir_, *user);
    const bool existed = fs::exists(layout.named);
    std::set<std::string> namesBefore = NamesIn(dir_);

    const auto write = [&] { return WriteExportFile(layout.given, kNew); };
    const bool written = c.asRoot ? write() : test_support::RunAs(*user, write);

    ::chmod(dir_.c_str(), 0755);
    EXPECT_EQ(written, c.written);
    if (c.written) {
        EXPECT_EQ(FileBytes(layout.named), kNew);
        namesBefore.insert(layout.named.lexically_relative(dir_).string());
    } else if (existed) {
        EXPECT_EQ(FileBytes(layout.named), kOld);
    } else {
        EXPECT_FALSE(fs::exists(layout.named));
    }
    EXPECT_EQ(NamesIn(dir_), namesBefore) << "no temporary file stays behind";
    if (c.check) {
        c.check(dir_, *user);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WriterTest,
    ::testing::Values(
        WriterCase{"ReadOnlyFileStaysUntouched",
                   [](const fs::path& dir, const OrdinaryUser& user) {
                       Put(dir / "out.txt", kOld, 0444, user.uid, user.gid);
                       return Layout{dir / "out.txt", dir / "out.txt"};
                   },
                   false},
        WriterCase{"SymbolicLinkWritesTheFileItNames",
                   [](const fs::path& dir, const OrdinaryUser& user) {
                       Put(dir / "real.txt", kOld, 0644, user.uid, user.gid);
                       fs::create_symlink("real.txt", dir / "link.txt");
                       return Layout{dir / "link.txt", dir / "real.txt"};
                   },
                   true,
                   [](const fs::path& dir, const OrdinaryUser&) {
                       EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
                       EXPECT_EQ(fs::read_symlink(dir / "link.txt"), "real.txt");
                   }},
        WriterCase{"SymbolicLinkToAMissingFileCreatesIt",
                   [](const fs::path& dir, const OrdinaryUser&) {
                       fs::create_symlink(dir / "new.txt", dir / "link.txt");
                       return Layout{dir / "link.txt", dir / "new.txt"};
                   },
                   true,
                   [](const fs::path& dir, const OrdinaryUser&) {
                       EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
                   }},
        WriterCase{"HardLinkedFileChangesUnderEveryName",
                   [](const fs::path& dir, const OrdinaryUser& user) {
                       Put(dir / "a.txt", kOld, 0644, user.uid, user.gid);
                       fs::create_hard_link(dir / "a.txt", dir / "b.txt");
                       return Layout{dir / "a.txt", dir / "b.txt"};
                   },
                   true,
                   [](const fs::path& dir, const OrdinaryUser&) {
                       EXPECT_EQ(FileBytes(dir / "a.txt"), kNew);
                       EXPECT_EQ(StatOf(dir / "a.txt").st_ino, StatOf(dir / "b.txt").st_ino);
                   }},
        WriterCase{"WritableFileInReadOnlyFolderIsWritten",
                   [](const fs::path& dir, const OrdinaryUser& user) {
                       Put(dir / "out.txt", kOld, 0644, user.uid, user.gid);
                       ::chown(dir.c_str(), 0, 0);  // a folder of root's, where one runs as root
                       ::chmod(dir.c_str(), 0555);
                       return Layout{dir / "out.txt", dir / "out.txt"};
                   },
                   true},
        WriterCase{"NewFileGetsTheUsualMode",
                   [](const fs::path& dir, const OrdinaryUser&) {
                       return Layout{dir / "out.txt", dir / "out.txt"};
                   },
                   true,
                   [](const fs::path& dir, const OrdinaryUser& user) {
                       const mode_t mask = ::umask(022);
                       ::umask(mask);
                       const struct stat file = StatOf(dir / "out.txt");
                       EXPECT_EQ(file.st_mode & 07777, 0666 & ~mask);
                       EXPECT_EQ(file.st_uid, user.uid);
                   }},
        WriterCase{"MissingFolderFails",
                   [](const fs::path& dir, const OrdinaryUser&) {
                       return Layout{dir / "missing" / "out.txt", dir / "missing" / "out.txt"};
                   },
                   false},
        WriterCase{"ModeGroupAndAttributesStay",
                   [](const fs::path& dir, const OrdinaryUser& user) {
                       Put(dir / "out.txt", kOld, 0640, user.uid, user.gid);
                       ::setxattr((dir / "out.txt").c_str(), "user.tavrinel", "kept", 4, 0);
                       return Layout{dir / "out.txt", dir / "out.txt"};
                   },
                   true,
                   [](const fs::path& dir, const OrdinaryUser& user) {
                       const struct stat file = StatOf(dir / "out.txt");
                       EXPECT_EQ(file.st_mode & 07777, 0640u);
                       EXPECT_EQ(file.st_gid, user.gid);
                       char value[8] = {};
                       const ssize_t size = ::getxattr((dir / "out.txt").c_str(), "user.tavrinel",
                                                       value, sizeof value);
                       if (size >= 0 || errno != ENOTSUP) {
                           EXPECT_EQ(std::string(value, size > 0 ? size : 0), "kept");
                       }
                   }},
        WriterCase{"OwnerAndGroupStayWhenRootExports",
                   [](const fs::path& dir, const OrdinaryUser& user) {
                       Put(dir / "out.txt", kOld, 0604, user.uid, user.gid);
                       return Layout{dir / "out.txt", dir / "out.txt"};
                   },
                   true,
                   [](const fs::path& dir, const OrdinaryUser& user) {
                       const struct stat file = StatOf(dir / "out.txt");
                       EXPECT_EQ(file.st_uid, user.uid);
                       EXPECT_EQ(file.st_gid, user.gid);
                       EXPECT_EQ(file.st_mode & 07777, 0604u);
                   },
                   true, true},
        WriterCase{"OtherOwnersWritableFileKeepsItsOwner",
                   [](const fs::path& dir, const OrdinaryUser& user) {
                       // Someone else's file that the user may write: it stays theirs.
                       Put(dir / "out.txt", kOld, 0666, 0, 0);
                       (void)user;
                       return Layout{dir / "out.txt", dir / "out.txt"};
                   },
                   true,
                   [](const fs::path& dir, const OrdinaryUser&) {
                       const struct stat file = StatOf(dir / "out.txt");
                       EXPECT_EQ(file.st_uid, 0u);
                       EXPECT_EQ(file.st_gid, 0u);
                       EXPECT_EQ(file.st_mode & 07777, 0666u);
                   },
                   true}),
    test_support::CaseName());

class WriterLimitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tavrinel-writer-limit-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(WriterLimitTest, FullDiskLeavesEveryOldFileAsItWas) {
    // A file size limit makes writing fail part-way, as a full disk does: on the rename path
    // (a plain file) and on the in-place path (a file with a second name) alike.
    std::ofstream(dir_ / "plain.txt") << kOld;
    std::ofstream(dir_ / "linked.txt") << kOld;
    fs::create_hard_link(dir_ / "linked.txt", dir_ / "second-name.txt");
    const std::set<std::string> namesBefore = NamesIn(dir_);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big(1 << 20, 'x');
    const bool plainWritten = WriteExportFile(dir_ / "plain.txt", big);
    const bool linkedWritten = WriteExportFile(dir_ / "linked.txt", big);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(plainWritten);
    EXPECT_FALSE(linkedWritten);
    for (const char* name : {"plain.txt", "linked.txt", "second-name.txt"}) {
        EXPECT_EQ(FileBytes(dir_ / name), kOld) << name;
    }
    EXPECT_EQ(NamesIn(dir_), namesBefore);
}

TEST_F(WriterLimitTest, ShorterContentLeavesNoTailOfTheOld) {
    std::ofstream(dir_ / "a.txt") << std::string(10000, 'o');
    fs::create_hard_link(dir_ / "a.txt", dir_ / "b.txt");  // rewritten in place
    ASSERT_TRUE(WriteExportFile(dir_ / "a.txt", kNew));
    EXPECT_EQ(FileBytes(dir_ / "b.txt"), kNew);
    ASSERT_TRUE(WriteExportFile(dir_ / "a.txt", ""));
    EXPECT_EQ(fs::file_size(dir_ / "b.txt"), 0u);
}

}  // namespace
}  // namespace tavrinel::exports
