#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "frontend/message_icon.h"

class QWidget;

namespace tavrinel::app {

// What a save dialog offers: the folder it opens in (empty: the dialog's own choice), the file
// name it proposes, and the kinds of file ("description (patterns)") with their suffixes and
// the one selected.
struct SaveRequest {
    QString folder;
    QString fileName;
    QStringList filters;
    QStringList suffixes;  // one a filter: what a name typed without one gets
    int filter = 0;
    // Whether choosing an existing file asks before it is replaced; off where the file chosen
    // is opened, never replaced (a database).
    bool confirmOverwrite = true;
};

// A confirmed save dialog: the full path and the index of the kind of file chosen.
struct SaveAnswer {
    QString path;
    int filter = 0;
};

// What the window asks of the desktop and a test cannot click: message boxes, a question, the
// save dialog and the address opener. QtDesktop is the real one; tests put a scripted double in its
// place. Every call comes on the user-interface thread.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // A message box that blocks the window until the user closes it; returns then.
    virtual void showBlockingMessage(const QString& message, frontend::MessageIcon icon) = 0;

    // A message box that leaves the window usable; closed runs once the user has closed it.
    virtual void showMessage(const QString& message, frontend::MessageIcon icon,
                             std::function<void()> closed) = 0;

    // A message box that blocks window (window-modal) until the user closes it, and then runs
    // closed; the call itself returns at once. A box still open when window goes goes with
    // it, without running closed.
    virtual void showModalMessage(QWidget& window, const QString& message,
                                  frontend::MessageIcon icon, std::function<void()> closed) = 0;

    // A Yes/No question that blocks the window until answered; true for Yes.
    virtual bool askYesNo(const QString& question) = 0;

    // A save dialog for request; chosen runs with the confirmed full path and the kind of file
    // chosen, or with nullopt when the user cancels or the dialog cannot be shown.
    virtual void askSavePath(const SaveRequest& request,
                             std::function<void(std::optional<SaveAnswer>)> chosen) = 0;

    // An open dialog for an existing file of the kinds filters names; chosen runs with its
    // full path, or with nullopt when the user cancels.
    virtual void askOpenPath(const QStringList& filters,
                             std::function<void(std::optional<QString>)> chosen) = 0;

    // Hands an address, already checked, to the desktop's opener; false when nothing could
    // open it (no browser).
    virtual bool openAddress(const QUrl& address) = 0;
};

}  // namespace tavrinel::app
