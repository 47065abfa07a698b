#pragma once

#include <ostream>

#include "settings/settings_in_force.h"

namespace tavrinel::cli {

// Writes the settings in force as a settings file would hold them, each line ending with where
// the setting comes from ("# option", "# environment", "# FILE:LINE", "# demo", "# default"); a
// setting that is not set is a comment saying what stands in its place. A proxy's user and
// password are never written.
void PrintSettings(const settings::SettingsInForce& settings, std::ostream& out);

}  // namespace tavrinel::cli
