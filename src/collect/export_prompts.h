#pragma once

#include <optional>
#include <string>

#include "collect/message_icon.h"
#include "text/text_types.h"

namespace tavrinel::collect {

// What an export asks of the user, from its own thread: the file to write, and a box with the
// outcome. Each call returns once the user has answered.
class ExportPrompts {
  public:
    virtual ~ExportPrompts() = default;

    // Asks for the file an export writes to; nullopt when the user cancelled.
    virtual std::optional<std::string> chooseExportFile() = 0;

    // Shows a message box (system text) and returns once the user has closed it.
    virtual void showMessage(const text::Text& message,
                             MessageIcon icon = MessageIcon::kInformation) = 0;
};

}  // namespace tavrinel::collect
