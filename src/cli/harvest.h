#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "run/configuration.h"
#include "settings/settings_file.h"
#include "settings/settings_in_force.h"

namespace tavrinel::cli {

// The options of `tavrinel collect` as typed (UTF-8); empty means not given.
struct HarvestOptions {
    std::vector<std::string> keywords;
    std::string keywordsFile;  // "-" for standard input
    std::string pages = "10";
    std::string domainsFile;
    std::string rowsFile;
    std::string encoding = "gbk";
    bool jsonLines = false;
    bool quiet = false;
    bool keywordColumn = false;
    std::string database;
    bool noDatabase = false;   // --no-db
    std::string databaseSync;  // "full" or "normal"
    bool resume = false;
    std::string delay;
    std::string cooldown;
    std::string retries;
    std::string proxy;
    std::string proxiesFile;  // --proxies: one identity a line
    std::string maxWait;      // --max-wait: seconds
    std::string dbWait;       // --db-wait: seconds to wait for a lost database server
    std::vector<std::string> cookies;
    std::string cookieFile;
    std::string saveCookies;
    int parallel = 0;  // link requests of a page at once; 0: the settings file's, else 1
    // The engine's filters and split windows as typed; empty: the settings file's, else none.
    std::string perPage;
    std::string timeRange;
    std::string site;
    std::string splitTime;
};

// Everything a harvest needs from outside.
struct HarvestEnvironment {
    const std::atomic<bool>* interrupt = nullptr;  // Ctrl-C
    bool stderrIsTerminal = false;
};

// The proxy and cookies in force, and the given cookie headers ("k=v; k2=v2", for the engine's
// hosts), for every request; before the first. Throws net::ProxyUrlError for a proxy URL that
// cannot be used and net::CookieFileError for a cookie file that cannot be read.
void SetUpNetwork(const settings::SettingsInForce& settings,
                  const std::vector<std::string>& cookieHeaders);

// Runs `tavrinel collect` over every keyword with the settings in force: rows to out, messages
// to err. Returns the exit status (see ExitStatus).
int RunHarvest(const HarvestOptions& options, const settings::SettingsInForce& settings,
               const HarvestEnvironment& environment, std::ostream& out, std::ostream& err);

// The options of `tavrinel export`.
struct DatabaseExportOptions {
    std::vector<std::string> databases;
    std::string domainsFile;
    std::string rowsFile;
    std::string encoding = "gbk";
    std::string format = "text";  // "text" or "csv"
    std::string keyword;          // UTF-8; empty: every keyword
};

// Writes the domains, the rows or both of the databases, each to its file or ("-") to out.
int RunDatabaseExport(const DatabaseExportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tavrinel::cli
