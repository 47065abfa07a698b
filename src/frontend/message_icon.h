#pragma once

namespace tavrinel::frontend {

// The icon of a message box: every box is an information box but the export's "失败".
enum class MessageIcon { kInformation, kError };

}  // namespace tavrinel::frontend
