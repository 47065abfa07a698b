#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/end_words.h"
#include "run/configuration.h"
#include "settings/settings_file.h"
#include "settings/settings_in_force.h"

namespace tavrinel::cli {

// Exit statuses of `tavrinel collect`, named where every end of a run is named.
using frontend::ExitStatus;
using enum frontend::ExitStatus;

struct CommandLineHooks {
    // Opens the window with the settings in force (its database among them); empty when the
    // program has no window.
    std::function<int(const settings::SettingsInForce&)> openWindow;
    // Set from outside to request a stop, as the window's stop button does. When null and
    // handleSignals is set, Ctrl-C sets an internal flag instead.
    const std::atomic<bool>* stopRequested = nullptr;
    // Install the Ctrl-C handler (first: stop after the current page; second: exit at once).
    bool handleSignals = false;
    // Whether standard error takes the one-line progress display (a terminal, not TERM=dumb).
    bool stderrIsTerminal = false;
    // Read the settings file at DefaultSettingsFilePath() (or settingsFile when given).
    bool readSettingsFile = false;
    std::optional<std::filesystem::path> settingsFile;
};

// The whole command line of `tavrinel`: `collect KEYWORD [options]` runs a collection on the
// command line; without a subcommand the window opens. args excludes the program name.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const CommandLineHooks& hooks = {});

}  // namespace tavrinel::cli
