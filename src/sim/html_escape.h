#pragma once

#include <string>
#include <string_view>

namespace tavrinel::sim {

// text with <, >, &, " and ' written as character references, for attribute values and text.
std::string HtmlEscape(std::string_view text);

}  // namespace tavrinel::sim
