#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "settings/settings_editor.h"
#include "settings/settings_in_force.h"

class QFormLayout;
class QLineEdit;

namespace tavrinel::app {

class Desktop;

// The settings dialog (设置): the keys of the settings file that the window's user may change,
// each showing the value in force. OK writes the keys changed, and only those, into the file
// (an emptied field takes its key out), once the parser has taken the file as it would then be:
// a value it refuses is named in a box, and the dialog stays open with the file untouched. A
// setting that an option or the environment decides is shown disabled, with where it comes
// from, and is never written. User-interface thread only.
class SettingsDialog : public QDialog {
    Q_OBJECT

  public:
    // file: where OK writes; empty when no settings file is read (--no-config), and OK is then
    // disabled. desktop shows the boxes and the open dialogs of the 浏览… buttons.
    SettingsDialog(const settings::SettingsInForce& inForce, std::filesystem::path file,
                   Desktop& desktop, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    const std::filesystem::path& file() const { return file_; }

  public slots:
    // Writes the keys changed and closes; stays open when the file would not be valid or
    // cannot be written.
    void accept() override;

  private:
    // One key of the settings file and the control that edits it.
    struct Field {
        const char* key;
        QString opened;                    // current() when the dialog opened
        std::function<QString()> current;  // the control's value, comparable with opened
        // What goes into the file; nullopt takes the key out.
        std::function<std::optional<settings::SettingValue>()> value;
        bool fixed = false;  // decided by an option or the environment: never written
    };

    // Adds the row of field's key: its label, its control, a button beside it (may be null),
    // and where the value comes from when the dialog cannot change it.
    void addRow(const settings::SettingsInForce& inForce, const char* label, QWidget* control,
                QWidget* button, Field field);
    // A 浏览… button that puts the file chosen in edit.
    QWidget* browseButton(QLineEdit* edit, const char* filter);

    const std::filesystem::path file_;
    Desktop& desktop_;
    QFormLayout* form_ = nullptr;
    std::vector<Field> fields_;
};

}  // namespace tavrinel::app
