#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/desktop.h"

namespace tavrinel::app {

// The desktop through Qt: QMessageBox, QFileDialog and QDesktopServices. The boxes and dialogs
// it shows for workers do not keep the program alive and have no owner window, except a
// window-modal box, which is its window's child; those still open when it or their window is
// destroyed go with it, which tells their waiting workers that the window is gone.
class QtDesktop : public Desktop {
  public:
    QtDesktop() = default;
    ~QtDesktop() override;
    QtDesktop(const QtDesktop&) = delete;
    QtDesktop& operator=(const QtDesktop&) = delete;

    void showBlockingMessage(const QString& message, frontend::MessageIcon icon) override;
    void showMessage(const QString& message, frontend::MessageIcon icon,
                     std::function<void()> closed) override;
    void showModalMessage(QWidget& window, const QString& message, frontend::MessageIcon icon,
                          std::function<void()> closed) override;
    bool askYesNo(const QString& question) override;
    void askSavePath(const SaveRequest& request,
                     std::function<void(std::optional<SaveAnswer>)> chosen) override;
    void askOpenPath(const QStringList& filters,
                     std::function<void(std::optional<QString>)> chosen) override;
    bool openAddress(const QUrl& address) override;

  private:
    void keepTrackOf(QWidget* shown);

    QList<QPointer<QWidget>> shown_;
};

}  // namespace tavrinel::app
