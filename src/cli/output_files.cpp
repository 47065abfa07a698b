/*
 * Checks the files a harvest or export will write, before anything is opened, and returns the
 * first reason one of them cannot be used. RefusedOutput lists each output with its option,
 * FirstRefused skips unnamed outputs and export "-" (standard output), and Refused tests one path
 * against every results database and then against the file system. Only stat and faccessat are
 * used, so no file is created or changed by the check.
 */
#include "cli/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "export/export_file.h"

namespace tavrinel::cli {
namespace {

namespace fs = std::filesystem;

// One file to write, with the option that named it.
struct Output {
    std::string_view option;
    // A reference into the options, so an Output must not outlive the options it was built from.
    const std::string& path;
    // Written beside the file and renamed over it (the cookies), rather than by the export
    // writer, which rewrites a file in place where its folder takes no new file.
    bool replaced;
};

// Where a path leads once the links of its existing part are followed, for comparing files
// that do not exist yet.
fs::path Place(const fs::path& path) {
    // The error_code overload keeps a path that cannot be resolved from throwing; the path is then
    // compared as given.
    std::error_code error;
    const fs::path place = fs::weakly_canonical(fs::absolute(exports::ExportTarget(path)), error);
    return error ? path : place;
}

// Why folder takes no new file; 0 when it does.
int FolderError(const fs::path& folder) {
    // A bare file name has an empty parent, e.g. "rows.tsv", so the current folder is checked
    // instead.
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    // AT_EACCESS checks with the effective IDs; creating a file needs both write and search
    // permission on the folder.
    return ::faccessat(AT_FDCWD, where.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::optional<std::string> Refused(const Output& output, std::span<const fs::path> databases) {
    const std::string named = std::string(output.option) + " " + output.path + ": ";
    const fs::path target = exports::ExportTarget(output.path);
    struct stat file {};
    const bool exists = ::stat(target.c_str(), &file) == 0;
    // errno is saved at once, since the later stat and faccessat calls may overwrite it.
    const int missing = exists ? 0 : errno;
    for (const fs::path& database : databases) {
        struct stat stored {};
        // An existing database is matched by device and inode, which stat reaches through links; a
        // database that does not exist yet can only match a missing output, by comparing resolved
        // places. An existing output never matches a missing database.
        const bool same =
            ::stat(database.c_str(), &stored) == 0
                ? exists && stored.st_dev == file.st_dev && stored.st_ino == file.st_ino
                : !exists && Place(output.path) == Place(database);
        if (same) {
            return named + "this is the results database " + database.string() +
                   "; writing it would destroy the database. Choose another file.";
        }
    }
    if (exists) {
        if (S_ISDIR(file.st_mode)) {
            return named + std::strerror(EISDIR);
        }
        if (S_ISREG(file.st_mode) && exports::IsSqliteDatabase(target)) {
            return named +
                   "this is an SQLite database; writing it would destroy it. Choose "
                   "another file.";
        }
        // A replaced output is never written in place, so only its folder needs write permission,
        // checked below.
        if (!output.replaced && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            return named + "cannot be written: " + std::strerror(errno);
        }
    } else if (missing != ENOENT) {
        return named + std::strerror(missing);
    }
    if (!exists || output.replaced) {
        // A replaced file goes beside the path as given, so its folder is taken from that path
        // rather than from ExportTarget.
        const fs::path folder = (output.replaced ? fs::path(output.path) : target).parent_path();
        if (const int error = FolderError(folder); error != 0) {
            return named + "cannot be written in the folder " +
                   (folder.empty() ? std::string(".") : folder.string()) + ": " +
                   std::strerror(error);
        }
    }
    return std::nullopt;
}

std::optional<std::string> FirstRefused(std::span<const Output> outputs,
                                        std::span<const fs::path> databases) {
    for (const Output& output : outputs) {
        // An export to "-" goes to standard output: no file to refuse.
        if (!output.path.empty() && !(output.path == "-" && !output.replaced)) {
            if (std::optional<std::string> refused = Refused(output, databases)) {
                return refused;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> RefusedOutput(const HarvestOptions& options,
                                         const std::string& database) {
    // Both going to standard output would interleave domains and rows in one stream.
    if (options.domainsFile == "-" && options.rowsFile == "-") {
        return "--domains and --rows name the same output -; give each its own";
    }
    const Output outputs[] = {{"--domains", options.domainsFile, false},
                              {"--rows", options.rowsFile, false},
                              {"--save-cookies", options.saveCookies, true}};
    std::vector<fs::path> databases;
    if (!database.empty()) {
        databases.emplace_back(database);
    }
    return FirstRefused(outputs, databases);
}

std::optional<std::string> RefusedOutput(const DatabaseExportOptions& options) {
    const Output outputs[] = {{"--domains", options.domainsFile, false},
                              {"--rows", options.rowsFile, false}};
    // Identical non-empty names are refused before any file is looked at, whether "-" or a path.
    if (options.domainsFile == options.rowsFile && !options.domainsFile.empty()) {
        return "--domains and --rows name the same output " + options.domainsFile +
               "; give each its own";
    }
    // Every database being exported is a file the outputs must not overwrite.
    const std::vector<fs::path> databases(options.databases.begin(), options.databases.end());
    return FirstRefused(outputs, databases);
}

}  // namespace tavrinel::cli
