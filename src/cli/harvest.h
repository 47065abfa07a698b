#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "collect/configuration.h"
#include "collect/settings_file.h"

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
    std::string databaseSync;  // "full" or "normal"
    bool resume = false;
    std::string delay;
    std::string cooldown;
    std::string retries;
    std::string proxy;
    std::vector<std::string> cookies;
    std::string cookieFile;
    std::string saveCookies;
    int parallel = 0;  // link requests of a page at once; 0: the settings file's, else 1
};

// Everything a harvest needs from outside.
struct HarvestEnvironment {
    const std::atomic<bool>* interrupt = nullptr;  // Ctrl-C
    bool stderrIsTerminal = false;
    const collect::FileSettings* fileSettings = nullptr;  // the settings file, when read
};

// The proxy and cookies every request carries, from the options or else the settings file (file
// may be null); before the first request. Throws net::ProxyUrlError for a proxy URL that cannot
// be used and net::CookieFileError for a cookie file that cannot be read.
void SetUpNetwork(const HarvestOptions& options, const collect::FileSettings* file,
                  const collect::CollectionSettings& settings);

// Runs `tavrinel collect` over every keyword: rows to out, messages to err. Returns the exit
// status (see ExitStatus).
int RunHarvest(const HarvestOptions& options, const collect::CollectionSettings& settings,
               const HarvestEnvironment& environment, std::ostream& out, std::ostream& err);

// The options of `tavrinel export`.
struct DatabaseExportOptions {
    std::vector<std::string> databases;
    std::string domainsFile;
    std::string rowsFile;
    std::string encoding = "gbk";
    std::string keyword;  // UTF-8; empty: every keyword
};

int RunDatabaseExport(const DatabaseExportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tavrinel::cli
