#include "settings/settings_file.h"
#include "support/case_name.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fstream>

namespace tavrinel::settings {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

const fs::path kFile = "/home/u/.config/tavrinel/tavrinel.toml";

FileSettings Parse(std::string_view toml) { return ParseSettings(toml, kFile, "/home/u"); }

TEST(SettingsFile, ReadsEveryKey) {
    const FileSettings s = Parse(R"toml(
# Harvest settings, 中文注释
template = "https://www.baidu.com/s?wd={关键字}"
site_root = "https://www.baidu.com"
profile = "classic"
user_agent = """Mozilla/5.0 \
    (§)"""
delay = "0.5-2"
cooldown = 90.5
retries = 5
proxy = "socks5h://user:secret@127.0.0.1:1080"
cookie_file = "cookies.txt"
db = "~/harvest/results.db"
parallel = 2
db_sync = "normal"
per_page = 50
time_range = "2025-01-01..2025-01-31"
site = "example.org"
split_time = 7
)toml");
    EXPECT_EQ(s.searchTemplate, "https://www.baidu.com/s?wd={关键字}");
    EXPECT_EQ(s.siteRoot, "https://www.baidu.com");
    EXPECT_EQ(s.profile, "classic");
    EXPECT_EQ(s.userAgent, "Mozilla/5.0 (§)");
    EXPECT_EQ(s.delay, (run::DelayRange{0.5, 2}));
    EXPECT_EQ(s.cooldownSeconds, 90.5);
    EXPECT_EQ(s.retries, 5);
    EXPECT_EQ(s.proxy, "socks5h://user:secret@127.0.0.1:1080");
    EXPECT_EQ(s.cookieFile, fs::path("/home/u/.config/tavrinel/cookies.txt"));
    EXPECT_EQ(s.database, fs::path("/home/u/harvest/results.db"));
    EXPECT_EQ(s.parallel, 2);
    EXPECT_EQ(s.databaseSync, "normal");
    EXPECT_EQ(s.perPage, 50);
    EXPECT_EQ(s.timeRange, run::ParseTimeRange("2025-01-01..2025-01-31"));
    EXPECT_EQ(s.site, "example.org");
    EXPECT_EQ(s.splitDays, 7);
}

TEST(SettingsFile, UnsetKeysStayEmptyAndNumbersMayBeWrittenSeveralWays) {
    const FileSettings s = Parse(
        "search_template = \"http://x/?q={关键字}\"\ndelay = 3\n"
        "cooldown = \"600\"\ndb = \"/data/r.db\"\n");
    EXPECT_EQ(s.searchTemplate, "http://x/?q={关键字}");
    EXPECT_EQ(s.delay, (run::DelayRange{3, 3}));
    EXPECT_EQ(s.cooldownSeconds, 600);
    EXPECT_EQ(s.database, fs::path("/data/r.db"));
    EXPECT_FALSE(s.siteRoot || s.profile || s.userAgent || s.retries || s.proxy || s.cookieFile ||
                 s.parallel);
    EXPECT_FALSE(Parse("").delay);
}

// A server's address is no file name to be anchored in the settings file's folder.
TEST(SettingsFile, ADatabaseServersAddressIsKeptAsWritten) {
    const struct {
        const char* written;
        fs::path read;
    } cases[] = {
        {"postgresql://harvest:pw@db.example/harvest",
         "postgresql://harvest:pw@db.example/harvest"},
        {"postgres://db.example/h", "postgres://db.example/h"},
        {"postgresql:host=db.example dbname=h", "postgresql:host=db.example dbname=h"},
        {"mysql://db.example/h", "mysql://db.example/h"},
        {"results.db", "/home/u/.config/tavrinel/results.db"},
        {"a/b://c.db", "/home/u/.config/tavrinel/a/b://c.db"},
        {"~/r.db", "/home/u/r.db"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(Parse("db = \"" + std::string(item.written) + "\"\n").database, item.read)
            << item.written;
    }
}

// a.a.a… of the given number of parts.
std::string DottedKey(std::size_t parts) {
    std::string key = "a";
    for (std::size_t i = 1; i < parts; ++i) {
        key += ".a";
    }
    return key;
}

// x = [[…]] or x = {a={a=…}} nested the given number of levels.
std::string Nested(std::size_t levels, std::string_view open, std::string_view close) {
    std::string toml = "x = ";
    for (std::size_t i = 0; i < levels; ++i) {
        toml += open;
    }
    toml += "1";
    for (std::size_t i = 0; i < levels; ++i) {
        toml += close;
    }
    return toml + "\n";
}

struct BadSettings {
    const char* name;
    std::string toml;
    const char* message;  // after "FILE:"

    friend void PrintTo(const BadSettings& c, std::ostream* out) { *out << c.name; }
};

class BadSettingsTest : public ::testing::TestWithParam<BadSettings> {};

TEST_P(BadSettingsTest, NamesFileLineAndKeyButNeverTheValue) {
    try {
        Parse(GetParam().toml);
        ADD_FAILURE() << "accepted";
    } catch (const SettingsFileError& error) {
        EXPECT_THAT(error.what(), HasSubstr(kFile.string() + ":" + GetParam().message));
        EXPECT_THAT(error.what(), Not(HasSubstr("secret")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSettingsTest,
    ::testing::Values(
        BadSettings{"UnknownKey", "delay = 1\n\nproxi = \"http://secret@p\"\n",
                    "3: unknown setting proxi"},
        BadSettings{"Syntax", "profile = \"current\"\nretries = = 3\n", "2: "},
        BadSettings{"UnclosedString", "proxy = \"http://secret@p\n", "1: "},
        BadSettings{"WrongType", "\nretries = \"3\"\n", "2: the value of retries must be"},
        BadSettings{"ProxyNotText", "proxy = 8080\n", "1: the value of proxy must be a text"},
        BadSettings{"OutOfRange", "retries = 1000\n", "1: the value of retries must be"},
        BadSettings{"TooManyAtOnce", "parallel = 17\n", "1: the value of parallel must be"},
        BadSettings{"UnknownSync", "db_sync = \"off\"\n", "1: the value of db_sync must be"},
        BadSettings{"BadDelay", "delay = \"5-2\"\n", "1: the value of delay must be MIN"},
        BadSettings{"NegativeCooldown", "cooldown = -1\n", "1: the value of cooldown must be"},
        BadSettings{"InfiniteCooldown", "cooldown = inf\n", "1: the value of cooldown must be"},
        BadSettings{"UnknownProfile", "profile = \"modern\"\n",
                    "1: the value of profile must be \"classic\" or \"current\""},
        BadSettings{"HeaderInjection", "user_agent = \"a\\r\\nX-Secret: 1\"\n",
                    "1: the value of user_agent must not hold control characters"},
        BadSettings{"PerPageTheEngineHasNot", "per_page = 30\n",
                    "1: the value of per_page must be 10, 20 or 50"},
        BadSettings{"TimeRangeBackwards", "time_range = \"2025-03-02..2025-03-01\"\n",
                    "1: the value of time_range must be FROM..TO"},
        BadSettings{"SiteWithScheme", "site = \"https://example.org\"\n",
                    "1: the value of site must be a domain"},
        BadSettings{"SplitOfNoDays", "split_time = 0\n", "1: the value of split_time must be"},
        BadSettings{"BothTemplateSpellings", "template = \"a\"\nsearch_template = \"b\"\n",
                    "2: search_template and template are the same setting"},
        BadSettings{"Table", "[proxy]\nurl = \"http://secret@p\"\n",
                    "1: the value of proxy must be a text"},
        BadSettings{"InvalidUtf8", "site_root = \"\xFF\"\n", "1: "},
        // toml++ 3.3 reaches undefined behaviour on these (marzer/tomlplusplus#190): refused first.
        BadSettings{"NonAsciiOutsideQuotes", "retries = 3\n\xC2\xA7 = 1\n",
                    "2: a character outside quotes that is not ASCII"},
        BadSettings{"ControlCharacterInHeader", "delay = 2.5\n[\v0.5\"\n",
                    "2: a control character, which TOML does not allow"},
        BadSettings{"NonAsciiAfterLineEndingBackslash",
                    "user_agent = \"\"\"\\\n\n  \xC2\xA7\"\"\"\n",
                    "3: a character outside quotes that is not ASCII"},
        // Deep keys and values overflow toml++'s stack: refused before it sees them.
        BadSettings{"DeeplyDottedKey", "retries = 1\n" + DottedKey(40'000) + " = 1\n",
                    "2: a key of more than 32 dotted parts"},
        BadSettings{"DottedKeyOneTooLong", DottedKey(33) + " = 1\n",
                    "1: a key of more than 32 dotted parts"},
        BadSettings{"DeeplyDottedTableHeader", "\n[" + DottedKey(40'000) + "]\n",
                    "2: a key of more than 32 dotted parts"},
        BadSettings{"DeeplyNestedArrays", Nested(40'000, "[", "]"),
                    "1: values nested more than 32 levels deep"},
        BadSettings{"DeeplyNestedInlineTables", Nested(40'000, "{a=", "}"),
                    "1: values nested more than 32 levels deep"},
        BadSettings{"NestedOneTooDeep", Nested(33, "[", "]"),
                    "1: values nested more than 32 levels deep"}),
    test_support::CaseName());

// Up to the bounds a file reaches the parser as before, and dots in texts count for nothing.
TEST(SettingsFile, KeysAndNestingWithinTheBoundsReachTheParser) {
    EXPECT_EQ(Parse("user_agent = \"" + std::string(100, '.') + "\"\n").userAgent,
              std::string(100, '.'));
    EXPECT_EQ(
        Parse("delay = 1.5 # a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.1.2.3.4.5.6.7\n")
            .delay,
        (run::DelayRange{1.5, 1.5}));
    for (const std::string& toml : {DottedKey(32) + " = 1\n", "[" + DottedKey(32) + "]\n",
                                    Nested(32, "[", "]"), Nested(31, "{a=", "}")}) {
        try {
            Parse(toml);
            ADD_FAILURE() << "accepted";
        } catch (const SettingsFileError& error) {
            EXPECT_THAT(error.what(), HasSubstr("unknown setting"));
        }
    }
}

TEST(SettingsFile, PathFollowsXdgConfigHomeThenHome) {
    EXPECT_EQ(SettingsFilePath("/x/cfg", "/home/u"), fs::path("/x/cfg/tavrinel/tavrinel.toml"));
    EXPECT_EQ(SettingsFilePath("relative", "/home/u"),
              fs::path("/home/u/.config/tavrinel/tavrinel.toml"));
    EXPECT_EQ(SettingsFilePath(nullptr, "/home/u"),
              fs::path("/home/u/.config/tavrinel/tavrinel.toml"));
    EXPECT_EQ(SettingsFilePath(nullptr, nullptr), std::nullopt);
}

TEST(SettingsFile, MissingFileIsNoSettingsAndAnUnreadableOneIsAnError) {
    const fs::path dir =
        fs::temp_directory_path() / ("tavrinel-settings-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.toml");
    EXPECT_EQ(LoadSettingsFile(dir / "missing.toml"), std::nullopt);
    EXPECT_THROW(LoadSettingsFile(dir / "folder.toml"), SettingsFileError);

    std::ofstream(dir / "ok.toml") << "retries = 2\ncookie_file = \"c.txt\"\n";
    const std::optional<FileSettings> settings = LoadSettingsFile(dir / "ok.toml");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->retries, 2);
    EXPECT_EQ(settings->cookieFile, dir / "c.txt");

    std::ofstream(dir / "big.toml") << std::string(2 << 20, '#');
    EXPECT_THROW(LoadSettingsFile(dir / "big.toml"), SettingsFileError);
    fs::remove_all(dir);
}

// What LoadSettingsFile made of a path: "none", "settings", or "error: what()", and the
// warnings it gave, one a line.
struct Loaded {
    std::string outcome;
    std::string warnings;
};

Loaded Load(const fs::path& file) {
    Loaded loaded;
    try {
        const std::optional<FileSettings> settings = LoadSettingsFile(
            file, [&loaded](const std::string& warning) { loaded.warnings += warning + "\n"; });
        loaded.outcome = settings ? "settings" : "none";
    } catch (const SettingsFileError& error) {
        loaded.outcome = std::string("error: ") + error.what();
    }
    return loaded;
}

// Load() as a user without root's power over permissions: in a child that has become nobody
// when this process is root. nullopt when the child cannot drop its privileges.
std::optional<Loaded> LoadAsOrdinaryUser(const fs::path& file) {
    if (::geteuid() != 0) {
        return Load(file);
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(3);
        }
        const Loaded loaded = Load(file);
        const std::string report = loaded.outcome + '\0' + loaded.warnings;
        const bool written = ::write(pipeEnds[1], report.data(), report.size()) ==
                             static_cast<ssize_t>(report.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    const std::size_t split = report.find('\0');
    return Loaded{report.substr(0, split), report.substr(split + 1)};
}

class SettingsFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tavrinel-settings-way-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::permissions(dir_,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir_ / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

// A HOME that is a file, or whose folders this user may not search, holds no settings file of
// this user's: no settings, one warning naming the path and the reason. A settings file that
// is there but cannot be read stays an error.
TEST_F(SettingsFolderTest, AFolderOnTheWayThatCannotBeSearchedIsNoSettingsFile) {
    std::ofstream(dir_ / "home-file") << "not a folder\n";
    const fs::path throughFile = dir_ / "home-file" / ".config" / "tavrinel" / "tavrinel.toml";
    const Loaded notAFolder = Load(throughFile);
    EXPECT_EQ(notAFolder.outcome, "none");
    EXPECT_EQ(notAFolder.warnings, "cannot look for the settings file " + throughFile.string() +
                                       ": Not a directory; going on without it.\n");
    EXPECT_EQ(Load(dir_ / "nothing" / "tavrinel.toml").warnings, "");

    fs::create_directories(dir_ / "locked" / "tavrinel");
    std::ofstream(dir_ / "locked" / "tavrinel" / "tavrinel.toml") << "retries = 2\n";
    fs::permissions(dir_ / "locked", fs::perms::none);
    const fs::path behindLock = dir_ / "locked" / "tavrinel" / "tavrinel.toml";
    fs::create_directories(dir_ / "home" / ".config" / "tavrinel");
    const fs::path unreadable = dir_ / "home" / ".config" / "tavrinel" / "tavrinel.toml";
    std::ofstream(unreadable) << "retries = 2\n";
    fs::permissions(unreadable, fs::perms::none);

    const std::optional<Loaded> locked = LoadAsOrdinaryUser(behindLock);
    const std::optional<Loaded> noPermission = LoadAsOrdinaryUser(unreadable);
    if (!locked || !noPermission) {
        GTEST_SKIP() << "cannot run as a user without root's power over permissions";
    }
    EXPECT_EQ(locked->outcome, "none");
    EXPECT_EQ(locked->warnings, "cannot look for the settings file " + behindLock.string() +
                                    ": Permission denied; going on without it.\n");
    EXPECT_EQ(noPermission->outcome,
              "error: " + unreadable.string() + ": cannot be read: Permission denied.");
    EXPECT_EQ(noPermission->warnings, "");
}

}  // namespace
}  // namespace tavrinel::settings
