// The settings dialog: it shows the settings in force, writes the keys changed into the
// settings file and nothing else, refuses what the parser refuses, and leaves alone what an
// option or the environment decides. The window's next run takes the settings written.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/settings_dialog.h"
#include "app/window_language.h"
#include "app/window_settings.h"
#include "run/identity_pool.h"
#include "settings/settings_file.h"
#include "window_fixture.h"

namespace tavrinel::test_support {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so tests compare exact contents, comments, non-ASCII text and
// line ends included; a file that cannot be opened gives an empty string.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Substring test, used to check that kept lines survive a rewrite anywhere in the file rather than
// at a fixed offset.
bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Each test gets the main window from WindowTest and a fresh temporary folder for the settings
// file; QTemporaryDir removes the folder with the fixture, so no test sees another's file.
class SettingsDialogTest : public WindowTest {
  protected:
    // The settings in force with the settings file holding text, and what the command line
    // and the environment give.
    settings::SettingsInForce inForceWith(const std::string& text,
                                          const settings::GivenSettings& given = {},
                                          const settings::EnvironmentSettings& environment = {}) {
        // Overwrites the file first, truncating it, so each call starts from exactly this text;
        // the temporary stream closes at the end of the statement, before the loader reads the
        // file.
        std::ofstream(file_, std::ios::binary) << text;
        // When the loader returns no value, ResolveSettings gets nullptr, the same as having no
        // file at all.
        const std::optional<settings::FileSettings> read = settings::LoadSettingsFile(file_);
        return settings::ResolveSettings(given, environment, read ? &*read : nullptr);
    }

    // Opens the dialog as a user would, through the window's menu item. The check is EXPECT, not
    // ASSERT, so a missing dialog still returns nullptr, and callers must test it.
    app::SettingsDialog* openFromTheMenu() {
        menuItem(app::texts::kSettingsMenuItem)->trigger();
        auto* dialog = window->findChild<app::SettingsDialog*>();
        EXPECT_TRUE(dialog != nullptr && dialog->isVisible());
        return dialog;
    }

    // Controls are found by object name: the shared prefix followed by the key as written in the
    // file, for example the prefix plus "retries". The key is streamed into a failure so a missing
    // control names itself.
    template <class Widget>
    static Widget* field(const QWidget* dialog, const char* key) {
        auto* found = dialog->findChild<Widget*>(
            QString::fromUtf8(app::texts::names::kSettingPrefix) + QString::fromUtf8(key));
        EXPECT_NE(found, nullptr) << key;
        return found;
    }

    // Selects an item by its data, the value written to the file, not by its shown text, so it
    // works in either language face; an ASSERT here returns only from choose, and the test goes
    // on.
    static void choose(QComboBox* box, const QString& written) {
        ASSERT_GE(box->findData(written), 0) << written.toStdString();
        box->setCurrentIndex(box->findData(written));
    }

    // Expects the dialog to hold a button box and returns its OK button.
    static QPushButton* okButton(const QWidget* dialog) {
        return dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    }

    // folder_ is declared before file_, so it is built first and file_'s initializer can use its
    // path.
    QTemporaryDir folder_;
    fs::path file_ = fs::path(folder_.path().toStdString()) / "tavrinel.toml";
};

TEST_F(SettingsDialogTest, TheMenuOpensItAndOkWritesTheChangesKeepingTheComments) {
    // The file mixes a non-ASCII top comment, a trailing comment after a value, a blank line and a
    // commented-out key, so the test can check that the rewrite keeps each of them.
    const std::string written =
        "# Settings of tavrinel, 中文注释\n"
        "profile = \"current\"  # today's pages\n"
        "\n"
        "# delay = \"3-6\"\n"
        "retries = 3\n"
        "site = \"example.org\" # one site\n";
    // The test later reads windowSettings and the window to check that the saved values reach the
    // next run.
    app::WindowSettings windowSettings(inForceWith(written), *window);
    // QPointer turns null if the dialog is deleted, so the check after OK holds whether OK hides
    // the dialog or deletes it.
    const QPointer<app::SettingsDialog> dialog = openFromTheMenu();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(field<QComboBox>(dialog, "profile")->currentText(), u"current"_qs);
    EXPECT_EQ(field<QLineEdit>(dialog, "retries")->text(), u"3"_qs);
    EXPECT_EQ(field<QLineEdit>(dialog, "site")->text(), u"example.org"_qs);
    // No delay is in force before saving, and the run has no pacer; once a delay is saved, the end
    // of the test expects one.
    EXPECT_EQ(window->runSettings().pacer, nullptr);

    choose(field<QComboBox>(dialog, "profile"), u"classic"_qs);
    field<QLineEdit>(dialog, "delay")->setText(u"1-2"_qs);
    // Holds a blank line and a line padded with spaces; the parsed file must give just the two
    // trimmed entries.
    field<QPlainTextEdit>(dialog, "proxies")
        ->setPlainText(u"direct\n\n  http://127.0.0.1:3128 \n"_qs);
    // Clearing a field is a change too: the key leaves the file, so the read-back has no site.
    field<QLineEdit>(dialog, "site")->clear();
    okButton(dialog)->click();
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    // No message box means every value passed checking.
    EXPECT_TRUE(desktop.messages.empty());

    const std::string now = Read(file_);
    // The read-back goes through the program's own parser, so the checks are on meaning; the
    // raw-text checks follow.
    const settings::FileSettings read = settings::ParseSettings(now, file_);
    EXPECT_EQ(read.profile, "classic");
    EXPECT_EQ(read.delay, (run::DelayRange{1, 2}));
    EXPECT_EQ(read.proxies, (std::vector<std::string>{"direct", "http://127.0.0.1:3128"}));
    // Left untouched, so the original line still gives 3.
    EXPECT_EQ(read.retries, 3);
    EXPECT_FALSE(read.site);
    // What was not changed is not written, not even as the value in force.
    EXPECT_FALSE(read.parallel || read.perPage || read.language || read.cooldownSeconds);
    // The first line must be unchanged, and the profile line must keep its spacing and trailing
    // comment with only its value replaced. The commented-out delay must stay as it was, so the
    // new delay is written as a separate line rather than by uncommenting that one.
    for (const char* kept : {"# Settings of tavrinel, 中文注释\n",
                             "profile = \"classic\"  # today's pages\n\n# delay = \"3-6\"\n"}) {
        EXPECT_TRUE(Holds(now, kept)) << now;
    }

    // The window's next run takes them.
    EXPECT_EQ(window->runSettings().profile, serp::Profile::kClassic);
    EXPECT_NE(window->runSettings().pacer, nullptr);
    EXPECT_EQ(windowSettings.inForce().delay, (run::DelayRange{1, 2}));
    // The proxies list gives the next runs an identity a line.
    ASSERT_NE(window->identities(), nullptr);
    // One identity for each non-empty line, in file order, joined with ", ".
    EXPECT_EQ(window->identities()->names(), "direct, http://127.0.0.1:3128");
}

TEST_F(SettingsDialogTest, AValueTheFileCannotTakeIsNamedAndTheFileStaysAsItWas) {
    const std::string written = "# mine\nretries = 3\n";
    // Each case types one value the parser refuses into one field: text that is not a range, a
    // range whose minimum exceeds its maximum, a retry count too high or negative, a site with a
    // space, and a time range that ends before it starts.
    const struct {
        const char* key;
        const char* typed;
    } cases[] = {
        {"delay", "fast"},
        {"delay", "2-1"},
        {"cooldown", "soon"},
        {"retries", "1000"},
        {"retries", "-1"},
        {"site", "a b"},
        {"time_range", "2025-12-31..2025-01-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + std::string(" ") + c.typed);
        // Cleared on each pass so the size check counts only this case's message.
        desktop.messages.clear();
        // Built directly rather than from the menu, so each case gets a fresh dialog over the same
        // unchanged file.
        app::SettingsDialog dialog(inForceWith(written), file_, desktop, window.get());
        dialog.show();
        field<QLineEdit>(&dialog, c.key)->setText(QString::fromUtf8(c.typed));
        okButton(&dialog)->click();
        // A refused save keeps the dialog open and leaves the file byte for byte as written.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Read(file_), written);
        ASSERT_EQ(desktop.messages.size(), 1U);
        const QString said = desktop.messages.front().text;
        // The message opens with a fixed heading line and then the file's path, and it must name
        // the key that failed.
        EXPECT_TRUE(said.startsWith(u"设置未保存：\n"_qs + QString::fromStdString(file_.string())))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.key))) << said.toStdString();
    }

    // An identity the harvest could not use, refused here rather than at the next Start.
    desktop.messages.clear();
    app::SettingsDialog dialog(inForceWith(written), file_, desktop, window.get());
    dialog.show();
    // Each line parses, but the second uses a scheme the identities cannot take; the message then
    // goes on from the path with ": proxies: ".
    field<QPlainTextEdit>(&dialog, "proxies")->setPlainText(u"direct\nftp://127.0.0.1:21"_qs);
    okButton(&dialog)->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Read(file_), written);
    ASSERT_EQ(desktop.messages.size(), 1U);
    const QString said = desktop.messages.front().text;
    EXPECT_TRUE(said.startsWith(u"设置未保存：\n"_qs + QString::fromStdString(file_.string()) +
                                u": proxies: "_qs))
        << said.toStdString();
}

// The window's process reads what the command line gave over the file: the dialog shows it
// but cannot change it.
TEST_F(SettingsDialogTest, ASettingTheCommandLineOrTheEnvironmentGivesIsNeitherChangedNorWritten) {
    // The same profile is given once by an option and once by the environment, and each case
    // expects its own note beside the field.
    settings::GivenSettings option;
    option.profile = "classic";
    settings::EnvironmentSettings environment;
    environment.profile = "classic";
    const struct {
        settings::GivenSettings given;
        settings::EnvironmentSettings environment;
        QString note;
    } cases[] = {
        {option, {}, u"（来自命令行）"_qs},
        {{}, environment, u"（来自环境变量）"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        app::SettingsDialog dialog(inForceWith("retries = 1\n", c.given, c.environment), file_,
                                   desktop, window.get());
        dialog.show();
        auto* profile = field<QComboBox>(&dialog, "profile");
        EXPECT_FALSE(profile->isEnabled());
        EXPECT_EQ(profile->currentText(), u"classic"_qs);
        const auto* note = dialog.findChild<QLabel*>(
            QString::fromUtf8(app::texts::names::kSettingPrefix) + u"profile_note"_qs);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), c.note);
        // Only the decided key is locked; the other fields stay editable.
        EXPECT_TRUE(field<QComboBox>(&dialog, "language")->isEnabled());

        // Sets the disabled box from code; even so, OK must not write profile.
        choose(profile, u"current"_qs);  // as no user could
        field<QSpinBox>(&dialog, "parallel")->setValue(4);
        okButton(&dialog)->click();
        // Only the changed key is appended after the existing line; the forced profile is left out
        // because the option or the environment decides it.
        EXPECT_EQ(Read(file_), "retries = 1\nparallel = 4\n");
    }
}

TEST_F(SettingsDialogTest, WithoutAFileYetOkMakesOneHoldingOnlyTheChanges) {
    // Two folder levels below the temporary folder that do not exist yet, so saving must create
    // them.
    const fs::path made =
        fs::path(folder_.path().toStdString()) / "config" / "tavrinel" / "tavrinel.toml";
    // Defaults alone, from no option, no environment and no file.
    const settings::SettingsInForce defaults = settings::ResolveSettings({}, {}, nullptr);
    {
        // OK with nothing changed closes the dialog and creates neither the file nor its folders;
        // the braces destroy this dialog before the next one is built.
        app::SettingsDialog unchanged(defaults, made, desktop, window.get());
        unchanged.show();
        okButton(&unchanged)->click();
        EXPECT_FALSE(unchanged.isVisible());
        EXPECT_FALSE(fs::exists(made));
    }
    app::SettingsDialog dialog(defaults, made, desktop, window.get());
    dialog.show();
    choose(field<QComboBox>(&dialog, "per_page"), u"20"_qs);
    choose(field<QComboBox>(&dialog, "language"), u"en"_qs);
    field<QLineEdit>(&dialog, "cooldown")->setText(u"0.5"_qs);
    // The fake desktop answers the next open-file dialog with this path, so clicking Browse fills
    // the cookie file field.
    desktop.setNextOpenFileName(u"/data/cookies.txt"_qs);
    dialog
        .findChild<QPushButton*>(QString::fromUtf8(app::texts::names::kSettingPrefix) +
                                 u"cookie_file_browse"_qs)
        ->click();
    okButton(&dialog)->click();
    EXPECT_FALSE(dialog.isVisible());
    // Keys come out in a fixed order, not the order they were changed: language was chosen second
    // but is written last. Strings are quoted and numbers are bare.
    EXPECT_EQ(Read(made),
              "per_page = 20\ncooldown = 0.5\ncookie_file = \"/data/cookies.txt\"\n"
              "language = \"en\"\n");
}

TEST_F(SettingsDialogTest, WithoutASettingsFileNothingCanBeSaved) {
    // An empty path means there is no settings file, so OK must stay disabled and some label must
    // say why.
    app::SettingsDialog dialog(settings::ResolveSettings({}, {}, nullptr), {}, desktop,
                               window.get());
    dialog.show();
    EXPECT_FALSE(okButton(&dialog)->isEnabled());
    bool noted = false;
    // Scans every label for the translated no-file text, whichever label holds it.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        noted = noted || label->text() == app::Tr(app::texts::kSettingsNoFile);
    }
    EXPECT_TRUE(noted);
}

class EnglishSettingsDialogTest : public SettingsDialogTest {
  protected:
    // Members are constructed before SetUp opens the window, so the English face is set up first.
    app::WindowLanguage language{app::Face::kEnglish};
};

TEST_F(EnglishSettingsDialogTest, TheDialogSpeaksEnglish) {
    settings::GivenSettings given;
    given.profile = "classic";
    // Giving the profile on the command line makes its note appear, so the note's English text can
    // be checked.
    app::SettingsDialog dialog(inForceWith("", given), file_, desktop, window.get());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u"Settings"_qs);
    const auto* form = dialog.findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    // The form's field for a key is the control's parent widget, not the control, so that parent
    // is what labelForField is given; the lambda returns empty text when there is no label.
    const auto label = [&](const char* key) {
        const auto* shown = qobject_cast<QLabel*>(
            form->labelForField(field<QWidget>(&dialog, key)->parentWidget()));
        return shown != nullptr ? shown->text() : QString();
    };
    EXPECT_EQ(label("profile"), u"Profile:"_qs);
    EXPECT_EQ(label("delay"), u"Delay (seconds, MIN-MAX):"_qs);
    EXPECT_EQ(label("proxies"), u"Identities (one a line):"_qs);
    EXPECT_EQ(label("language"), u"Language:"_qs);
    auto* languages = field<QComboBox>(&dialog, "language");
    EXPECT_EQ(languages->itemText(0), u"Automatic"_qs);
    EXPECT_EQ(languages->itemText(2), u"English"_qs);
    EXPECT_EQ(field<QComboBox>(&dialog, "per_page")->itemText(0), u"Default"_qs);
    EXPECT_EQ(dialog
                  .findChild<QPushButton*>(QString::fromUtf8(app::texts::names::kSettingPrefix) +
                                           u"db_browse"_qs)
                  ->text(),
              u"Browse…"_qs);
    EXPECT_EQ(dialog
                  .findChild<QLabel*>(QString::fromUtf8(app::texts::names::kSettingPrefix) +
                                      u"profile_note"_qs)
                  ->text(),
              u"(from the command line)"_qs);
    EXPECT_EQ(okButton(&dialog)->text(), u"OK"_qs);
}

}  // namespace
}  // namespace tavrinel::test_support
