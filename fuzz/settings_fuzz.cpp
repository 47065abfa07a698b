// Any text as a settings file: either a SettingsFileError, or settings within their ranges.
// Nothing else may escape: no other exception, no crash, however deep or long the TOML.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrinel;
    const std::string_view toml(reinterpret_cast<const char*>(data), size);
    try {
        const settings::FileSettings settings =
            settings::ParseSettings(toml, "/fuzz/tavrinel.toml", "/home/fuzz");
        if (settings.delay && !(0 <= settings.delay->minSeconds &&
                                settings.delay->minSeconds <= settings.delay->maxSeconds &&
                                settings.delay->maxSeconds <= run::kMaxWaitSeconds)) {
            __builtin_trap();
        }
        if (settings.cooldownSeconds && !(*settings.cooldownSeconds >= 0 &&
                                          *settings.cooldownSeconds <= run::kMaxWaitSeconds)) {
            __builtin_trap();
        }
        if ((settings.retries && (*settings.retries < 0 || *settings.retries > 100)) ||
            (settings.parallel && (*settings.parallel < 1 || *settings.parallel > 64))) {
            __builtin_trap();
        }
        if (settings.profile && *settings.profile != "classic" && *settings.profile != "current") {
            __builtin_trap();
        }
    } catch (const settings::SettingsFileError&) {
    }
    return 0;
}
