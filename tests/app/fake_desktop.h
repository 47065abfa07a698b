#pragma once

#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/desktop.h"

namespace tavrinel::test_support {

// The desktop for tests: records every box, question, dialog and opened address, answers save
// dialogs from a script (setNextFileName) and questions with yesAnswer, and closes boxes shown
// for workers at once unless they are held. Used on the user-interface thread only, like the
// real one.
class FakeDesktop : public app::Desktop {
  public:
    struct Message {
        QString text;
        frontend::MessageIcon icon;
        bool blocking;  // modal: the window takes no input while it is open
    };

    void showBlockingMessage(const QString& message, frontend::MessageIcon icon) override {
        messages.push_back({message, icon, true});
    }

    void showMessage(const QString& message, frontend::MessageIcon icon,
                     std::function<void()> closed) override {
        messages.push_back({message, icon, false});
        if (holdMessages) {
            heldMessages.push_back(std::move(closed));
        } else {
            closed();
        }
    }

    void showModalMessage(QWidget& /*window*/, const QString& message, frontend::MessageIcon icon,
                          std::function<void()> closed) override {
        messages.push_back({message, icon, true});
        if (holdMessages) {
            heldMessages.push_back(std::move(closed));
        } else {
            closed();
        }
    }

    bool askYesNo(const QString& question) override {
        questions.push_back(question);
        return yesAnswer;
    }

    void askSavePath(const app::SaveRequest& request,
                     std::function<void(std::optional<app::SaveAnswer>)> chosen) override {
        saveRequests.push_back(request);
        std::optional<app::SaveAnswer> answer;  // nothing scripted: the user cancels
        if (!nextFileNames.empty()) {
            answer = nextFileNames.front();
            nextFileNames.pop_front();
        }
        chosen(answer);
    }

    void askOpenPath(const QStringList& filters,
                     std::function<void(std::optional<QString>)> chosen) override {
        openFilters.push_back(filters);
        std::optional<QString> answer;  // nothing scripted: the user cancels
        if (!nextOpenFileNames.empty()) {
            answer = nextOpenFileNames.front();
            nextOpenFileNames.pop_front();
        }
        chosen(answer);
    }

    bool openAddress(const QUrl& address) override {
        openedAddresses.push_back(address);
        return browserFound;
    }

    // The next save dialog is confirmed with path and the kind of file filter, or cancelled with
    // nullopt.
    void setNextFileName(std::optional<QString> path, int filter = 0) {
        nextFileNames.push_back(path ? std::optional<app::SaveAnswer>({*path, filter})
                                     : std::nullopt);
    }

    // The next open dialog is confirmed with path, or cancelled with nullopt.
    void setNextOpenFileName(std::optional<QString> path) {
        nextOpenFileNames.push_back(std::move(path));
    }

    // Closes the boxes held so far, in the order they were shown.
    void closeHeldMessages() {
        std::vector<std::function<void()>> closing;
        closing.swap(heldMessages);
        for (auto& closed : closing) {
            closed();
        }
    }

    bool hasMessage(const QString& text) const {
        for (const Message& message : messages) {
            if (message.text == text) {
                return true;
            }
        }
        return false;
    }

    std::vector<Message> messages;
    std::vector<app::SaveRequest> saveRequests;
    std::vector<QStringList> openFilters;
    std::vector<QUrl> openedAddresses;
    std::vector<QString> questions;
    bool holdMessages = false;
    bool yesAnswer = true;
    bool browserFound = true;

  private:
    std::deque<std::optional<app::SaveAnswer>> nextFileNames;
    std::deque<std::optional<QString>> nextOpenFileNames;
    std::vector<std::function<void()>> heldMessages;
};

}  // namespace tavrinel::test_support
