#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/terminal_view.h"
#include "export/export_file.h"
#include "net/curl_global.h"
#ifdef TAVRINEL_HAS_GUI
#include "app/window_app.h"
#endif

int main(int argc, char** argv) {
    // libcurl's process-wide set-up is not thread-safe: done here, before any thread starts.
    tavrinel::net::EnsureCurlGlobalInit();
    const std::vector<std::string> args(argv + 1, argv + argc);
    tavrinel::cli::CommandLineHooks hooks;
    hooks.handleSignals = true;
    hooks.stderrIsTerminal =
        tavrinel::cli::TerminalTakesProgressLine(::isatty(STDERR_FILENO) == 1, std::getenv("TERM"));
    hooks.readSettingsFile = true;
#ifdef TAVRINEL_HAS_GUI
    hooks.openWindow = [&](const tavrinel::settings::SettingsInForce& settings) {
        if (!tavrinel::app::DisplayAvailable()) {
            std::cerr << "tavrinel: no display to open the window on; "
                         "on a terminal use: tavrinel collect KEYWORD [--pages N]\n";
            return 1;
        }
        const int status = tavrinel::app::RunWindowApp(argc, argv, settings);
        // Runs and exports still working end with the process, as closing the window promises;
        // leaving without static destructors keeps them from touching torn-down state meanwhile.
        std::cout.flush();
        std::cerr.flush();
        tavrinel::exports::RemoveExportTemporaries();
        std::_Exit(status);
    };
#endif
    return tavrinel::cli::RunCommandLine(args, std::cout, std::cerr, hooks);
}
