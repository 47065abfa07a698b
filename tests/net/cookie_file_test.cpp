// --save-cookies replaces the cookie file safely: only a regular file of the user's, by a rename
// from a temporary nobody can plant, never through a link and never over anything else.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "net/network_settings.h"
#include "support/case_name.h"

namespace tavrinel::net {
namespace {

namespace fs = std::filesystem;

// Written into files that already stand, so the checks can tell whether they were left unchanged.
constexpr std::string_view kOld = "old content\n";

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// chmod after writing makes the mode exactly the one asked for, whatever the umask is.
void Put(const fs::path& path, std::string_view bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

// Compared before and after the save to show that no temporary file is left behind.
std::set<std::string> NamesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// lstat rather than stat, so a symbolic link reports itself instead of its target.
struct stat LstatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

struct SaveCase {
    const char* name;
    // Makes what stands in dir before the save; false when it cannot be made here.
    std::function<bool(const fs::path& dir)> prepare;
    // The text is looked for inside CookieFileError's message.
    std::optional<std::string> refusal;  // a part of the reason; nothing: the file is saved
    // What else must hold afterwards in dir, whose cookies.txt is the file saved.
    std::function<void(const fs::path& dir)> check = {};
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveCookieFileTest : public ::testing::TestWithParam<SaveCase> {
  protected:
    // The folder name holds the process id and the case name, so cases and parallel runs do not
    // share a folder; remove_all clears anything left from an earlier run. AddCookieHeader
    // provides the sid cookie the saved file must contain.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tavrinel-cookie-save-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        AddCookieHeader("sid=saved42", {"engine.example"});
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_P(SaveCookieFileTest, ReplacesOnlyARegularFileOfTheUsers) {
    const SaveCase& c = GetParam();
    if (!c.prepare(dir_)) {
        GTEST_SKIP() << "cannot be made here";
    }
    const fs::path file = dir_ / "cookies.txt";
    const std::set<std::string> namesBefore = NamesIn(dir_);
    try {
        SaveCookieFile(file);
        EXPECT_FALSE(c.refusal) << "saved";
        // symlink_status looks at the path itself, so a link left at cookies.txt would not count
        // as a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        // A cookie-file line: domain, subdomain flag, path, secure flag, expiry and name and
        // value, separated by tabs.
        EXPECT_NE(FileBytes(file).find("engine.example\tFALSE\t/\tFALSE\t0\tsid\tsaved42\n"),
                  std::string::npos)
            << FileBytes(file);
    } catch (const CookieFileError& error) {
        ASSERT_TRUE(c.refusal) << error.what();
        // A refusal's message must name the file and contain the part given in the case.
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos);
        EXPECT_NE(std::string(error.what()).find(*c.refusal), std::string::npos) << error.what();
    }
    std::set<std::string> namesAfter = NamesIn(dir_);
    // cookies.txt is taken out of both sets because a successful save may create it; every other
    // name must be unchanged.
    namesAfter.erase("cookies.txt");
    std::set<std::string> expected = namesBefore;
    expected.erase("cookies.txt");
    EXPECT_EQ(namesAfter, expected) << "no temporary file stays behind";
    if (c.check) {
        c.check(dir_);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveCookieFileTest,
    ::testing::Values(
        SaveCase{"NewFileIsTheOwnersOnly", [](const fs::path&) { return true; }, std::nullopt,
                 [](const fs::path& dir) {
                     // A newly made file has no permission bits for group or others.
                     EXPECT_EQ(LstatOf(dir / "cookies.txt").st_mode & 0077, 0U);
                 }},
        SaveCase{"RegularFileReplacedKeepingItsMode",
                 [](const fs::path& dir) {
                     Put(dir / "cookies.txt", kOld, 0640);
                     return true;
                 },
                 std::nullopt,
                 [](const fs::path& dir) {
                     // Replacing an existing regular file keeps its 0640 mode.
                     EXPECT_EQ(LstatOf(dir / "cookies.txt").st_mode & 07777, 0640U);
                 }},
        SaveCase{"PlantedTemporaryLinkLeadsNowhere",
                 [](const fs::path& dir) {
                     // A link planted at cookies.txt.tmp points at victim; the save must succeed
                     // without writing through it.
                     Put(dir / "victim", kOld, 0644);
                     fs::create_symlink(dir / "victim", dir / "cookies.txt.tmp");
                     return true;
                 },
                 std::nullopt,
                 [](const fs::path& dir) {
                     EXPECT_EQ(FileBytes(dir / "victim"), kOld);
                     // The link still stands, and victim still holds its old bytes.
                     EXPECT_TRUE(fs::is_symlink(dir / "cookies.txt.tmp"));
                 }},
        SaveCase{"SymbolicLinkRefused",
                 [](const fs::path& dir) {
                     Put(dir / "real.txt", kOld, 0644);
                     // The link target is relative, so read_symlink returns exactly "real.txt".
                     fs::create_symlink("real.txt", dir / "cookies.txt");
                     return true;
                 },
                 "symbolic link",
                 [](const fs::path& dir) {
                     EXPECT_EQ(fs::read_symlink(dir / "cookies.txt"), "real.txt");
                     EXPECT_EQ(FileBytes(dir / "real.txt"), kOld);
                 }},
        SaveCase{"ReadOnlyFileStaysUntouched",
                 [](const fs::path& dir) {
                     // A 0444 file is refused; afterwards both its bytes and its mode must be
                     // unchanged.
                     Put(dir / "cookies.txt", kOld, 0444);
                     return true;
                 },
                 "read-only",
                 [](const fs::path& dir) {
                     EXPECT_EQ(FileBytes(dir / "cookies.txt"), kOld);
                     EXPECT_EQ(LstatOf(dir / "cookies.txt").st_mode & 07777, 0444U);
                 }},
        SaveCase{
            "FifoStaysAFifo",
            [](const fs::path& dir) { return ::mkfifo((dir / "cookies.txt").c_str(), 0600) == 0; },
            "not a regular file",
            [](const fs::path& dir) {
                // mkfifo can fail here, in which case prepare returns false and the case is
                // skipped.
                EXPECT_TRUE(S_ISFIFO(LstatOf(dir / "cookies.txt").st_mode));
            }},
        SaveCase{"DeviceNodeStaysADevice",
                 [](const fs::path& dir) {
                     // The null device's numbers; making one needs root's rights.
                     return ::mknod((dir / "cookies.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)) ==
                            0;
                 },
                 "not a regular file",
                 [](const fs::path& dir) {
                     // mknod fails without root's rights, so this case is usually skipped.
                     EXPECT_TRUE(S_ISCHR(LstatOf(dir / "cookies.txt").st_mode));
                 }},
        SaveCase{"FolderRefused",
                 [](const fs::path& dir) {
                     // A folder at the file's path is refused and must still be a folder
                     // afterwards.
                     fs::create_directory(dir / "cookies.txt");
                     return true;
                 },
                 "folder",
                 [](const fs::path& dir) { EXPECT_TRUE(fs::is_directory(dir / "cookies.txt")); }}),
    test_support::CaseName());

}  // namespace
}  // namespace tavrinel::net
