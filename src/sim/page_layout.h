#pragma once

namespace tavrinel::sim {

// The markup of the result pages the simulator serves.
enum class PageLayout {
    kClassic,  // the legacy markup that the classic markers read (result_page.h)
    kCurrent,  // the engine's markup since about 2020 (current_result_page.h)
};

}  // namespace tavrinel::sim
