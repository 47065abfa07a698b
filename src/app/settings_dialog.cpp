/*
 * Builds a form of setting controls filled from the settings in force, and writes back to the
 * settings file only the keys the user changed. Each row goes through addRow() with a Field that
 * holds the key, current() (the control rendered as text, for comparison) and value() (the setting
 * to write, or nullopt to remove the key). addRow() records the opening text and locks rows whose
 * value came from a command-line option or the environment. accept() reloads the file, applies the
 * changed keys, checks the result with the settings parser and the proxy routes, and saves only if
 * nothing was refused.
 */
#include "app/settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "app/desktop.h"
#include "app/window_language.h"
#include "app/window_texts.h"
#include "run/delay_range.h"
#include "run/search_filters.h"
#include "run/verification_backoff.h"
#include "serp/profile.h"
#include "settings/identities.h"
#include "settings/settings_file.h"

namespace tavrinel::app {
namespace {

using settings::SettingValue;
using OptionalValue = std::optional<SettingValue>;

QString Utf8(const char* text) { return QString::fromUtf8(text); }
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// Seconds as the settings file takes them: 600, 0.5.
QString SecondsText(double seconds) { return QString::number(seconds, 'g', 15); }

// No delay leaves the box empty. Equal bounds show one number, for example "3". Different bounds
// show a range, for example "3-6".
QString DelayText(const std::optional<run::DelayRange>& delay) {
    if (!delay) {
        return {};
    }
    return delay->minSeconds == delay->maxSeconds
               ? SecondsText(delay->minSeconds)
               : SecondsText(delay->minSeconds) + u'-' + SecondsText(delay->maxSeconds);
}

QString Trimmed(const QLineEdit* edit) { return edit->text().trimmed(); }

// A text as typed; an empty one takes the key out.
OptionalValue TextValue(const QLineEdit* edit) {
    // Empty text means no setting: value() then returns nullopt, and accept() removes the key.
    const QString text = Trimmed(edit);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return OptionalValue(std::in_place, text.toStdString());
}

// A number of seconds as a number where it is one; anything else goes as typed, for the
// parser to name what is wrong with it.
OptionalValue SecondsValue(const QLineEdit* edit) {
    // "600" is passed on as the integer 600, and "0.5" as the double 0.5, because only text with a
    // dot becomes a double. Text that ParseSeconds refuses, such as "soon", is passed on as a
    // string.
    const QString text = Trimmed(edit);
    const std::optional<double> seconds = run::ParseSeconds(text.toStdString());
    if (text.isEmpty() || !seconds) {
        return TextValue(edit);
    }
    // Made in place: GCC 12 takes a moved temporary variant for one read uninitialised.
    if (text.contains(u'.')) {
        return OptionalValue(std::in_place, *seconds);
    }
    return OptionalValue(std::in_place, static_cast<std::int64_t>(*seconds));
}

// A whole number where the text is one, else as typed (see SecondsValue).
OptionalValue WholeValue(const QLineEdit* edit) {
    const QString text = Trimmed(edit);
    bool whole = false;
    // An empty or non-integer text, such as "3.0", fails the conversion and goes through
    // TextValue: as nothing, or as the typed string.
    const qlonglong number = text.toLongLong(&whole);
    if (!whole) {
        return TextValue(edit);
    }
    return OptionalValue(std::in_place, static_cast<std::int64_t>(number));
}

// The lines of a list, one item each, without blanks.
QStringList Items(const QPlainTextEdit* edit) {
    QStringList items;
    // Each line is trimmed both for the blank test and for the item kept, so stray spaces or CR
    // characters never reach the file.
    for (const QString& line : edit->toPlainText().split(u'\n')) {
        if (!line.trimmed().isEmpty()) {
            items.append(line.trimmed());
        }
    }
    return items;
}

QLineEdit* LineEdit(const QString& text, const QString& example = {}) {
    auto* edit = new QLineEdit(text);
    edit->setPlaceholderText(example);
    return edit;
}

// A choice of (shown, written) pairs; "" written takes the key out.
QComboBox* Choice(const std::vector<std::pair<QString, QString>>& items, const QString& chosen) {
    auto* box = new QComboBox;
    for (const auto& [shown, written] : items) {
        box->addItem(shown, written);
    }
    // A value in force that is not among the items selects the first item. Because addRow()
    // records that item as the opening text, leaving it alone writes nothing.
    box->setCurrentIndex(std::max(box->findData(chosen), 0));
    return box;
}

QString ChoiceText(const QComboBox* box) { return box->currentData().toString(); }

}  // namespace

SettingsDialog::SettingsDialog(const settings::SettingsInForce& inForce, std::filesystem::path file,
                               Desktop& desktop, QWidget* parent)
    : QDialog(parent), file_(std::move(file)), desktop_(desktop) {
    setObjectName(Utf8(texts::names::kSettingsDialog));
    setWindowTitle(Tr(texts::kSettingsTitle));
    form_ = new QFormLayout;
    // Without a settings file, the dialog names that fact in place of a path, and OK is disabled
    // below.
    if (file_.empty()) {
        form_->addRow(new QLabel(Tr(texts::kSettingsNoFile)));
    } else {
        auto* where = new QLabel(Utf8(file_.string()));
        where->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form_->addRow(Tr(texts::kSettingsFile), where);
    }
    const run::CollectionSettings& run = inForce.run;
    // Empty, the cool-down and retries boxes show in grey what a run takes then; the others an
    // example of their form.
    const run::BackoffPolicy defaults;

    auto* profile = Choice({{QStringLiteral("classic"), QStringLiteral("classic")},
                            {QStringLiteral("current"), QStringLiteral("current")}},
                           Utf8(std::string(serp::ProfileName(run.profile))));
    addRow(inForce, texts::kSettingsProfile, profile, nullptr,
           {"profile",
            {},
            [profile] { return ChoiceText(profile); },
            [profile] { return OptionalValue(ChoiceText(profile).toStdString()); }});

    // Per page shows the values 10, 20 and 50, plus a default whose empty data removes the key. A
    // per-page value of 0 or less in force selects the default.
    auto* perPage =
        Choice({{Tr(texts::kSettingsDefault), QString()},
                {QStringLiteral("10"), QStringLiteral("10")},
                {QStringLiteral("20"), QStringLiteral("20")},
                {QStringLiteral("50"), QStringLiteral("50")}},
               run.filters.perPage > 0 ? QString::number(run.filters.perPage) : QString());
    addRow(inForce, texts::kSettingsPerPage, perPage, nullptr,
           {"per_page",
            {},
            [perPage] { return ChoiceText(perPage); },
            [perPage] {
                const QString chosen = ChoiceText(perPage);
                // "20" is written as the integer 20.
                return chosen.isEmpty() ? OptionalValue()
                                        : SettingValue(std::int64_t{chosen.toInt()});
            }});

    auto* parallel = new QSpinBox;
    parallel->setRange(1, 16);  // as the settings file and --parallel take it
    parallel->setValue(run.parallel);
    addRow(inForce, texts::kSettingsParallel, parallel, nullptr,
           {"parallel",
            {},
            [parallel] { return QString::number(parallel->value()); },
            [parallel] { return SettingValue(std::int64_t{parallel->value()}); }});

    // The delay is written as typed, such as "3-6", and the settings parser reads the range.
    auto* delay = LineEdit(DelayText(inForce.delay), QStringLiteral("3-6"));
    addRow(inForce, texts::kSettingsDelay, delay, nullptr,
           {"delay", {}, [delay] { return Trimmed(delay); }, [delay] { return TextValue(delay); }});

    auto* cooldown =
        LineEdit(inForce.cooldownSeconds ? SecondsText(*inForce.cooldownSeconds) : QString(),
                 SecondsText(defaults.cooldownSeconds));
    addRow(inForce, texts::kSettingsCooldown, cooldown, nullptr,
           {"cooldown",
            {},
            [cooldown] { return Trimmed(cooldown); },
            [cooldown] { return SecondsValue(cooldown); }});

    auto* retries = LineEdit(inForce.retries ? QString::number(*inForce.retries) : QString(),
                             QString::number(defaults.retries));
    addRow(inForce, texts::kSettingsRetries, retries, nullptr,
           {"retries",
            {},
            [retries] { return Trimmed(retries); },
            [retries] { return WholeValue(retries); }});

    QStringList identities;
    for (const std::string& identity : inForce.proxies) {
        identities.append(Utf8(identity));
    }
    auto* proxies = new QPlainTextEdit(identities.join(u'\n'));
    proxies->setTabChangesFocus(true);
    // The box is made four text lines tall, plus 12 pixels for its frame.
    proxies->setFixedHeight(proxies->fontMetrics().lineSpacing() * 4 + 12);
    addRow(inForce, texts::kSettingsProxies, proxies, nullptr,
           {"proxies",
            {},
            [proxies] { return Items(proxies).join(u'\n'); },
            [proxies] {
                std::vector<std::string> items;
                for (const QString& item : Items(proxies)) {
                    items.push_back(item.toStdString());
                }
                // An empty list removes the key rather than writing an empty list.
                return items.empty() ? OptionalValue() : SettingValue(std::move(items));
            }});

    auto* cookieFile = LineEdit(Utf8(inForce.cookieFile.string()));
    addRow(inForce, texts::kSettingsCookieFile, cookieFile,
           browseButton(cookieFile, texts::kCookieFileFilter),
           {"cookie_file",
            {},
            [cookieFile] { return Trimmed(cookieFile); },
            [cookieFile] { return TextValue(cookieFile); }});

    auto* database = LineEdit(Utf8(inForce.database.string()), Tr(texts::kSettingsDatabaseExample));
    addRow(inForce, texts::kSettingsDatabase, database,
           browseButton(database, texts::kDatabaseFileFilter),
           {"db",
            {},
            [database] { return Trimmed(database); },
            [database] { return TextValue(database); }});

    // The time range box is filled only when a day range is in force, rendered by TimeRangeText.
    auto* timeRange =
        LineEdit(run.filters.days ? Utf8(run::TimeRangeText(*run.filters.days)) : QString(),
                 QStringLiteral("2025-01-01..2025-12-31"));
    addRow(inForce, texts::kSettingsTimeRange, timeRange, nullptr,
           {"time_range",
            {},
            [timeRange] { return Trimmed(timeRange); },
            [timeRange] { return TextValue(timeRange); }});

    auto* site = LineEdit(Utf8(run.filters.site), QStringLiteral("example.com"));
    addRow(inForce, texts::kSettingsSite, site, nullptr,
           {"site", {}, [site] { return Trimmed(site); }, [site] { return TextValue(site); }});

    auto* language = Choice({{Tr(texts::kSettingsLanguageAuto), QString()},
                             {Tr(texts::kSettingsLanguageChinese), QStringLiteral("zh_CN")},
                             {Tr(texts::kSettingsLanguageEnglish), QStringLiteral("en")}},
                            Utf8(inForce.language));
    addRow(inForce, texts::kSettingsLanguage, language, nullptr,
           {"language",
            {},
            [language] { return ChoiceText(language); },
            [language] {
                const QString chosen = ChoiceText(language);
                return chosen.isEmpty() ? OptionalValue() : SettingValue(chosen.toStdString());
            }});

    auto* when = new QLabel(Tr(texts::kSettingsWhen));
    when->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Without a file there is nowhere to save, so OK stays off; accept() makes the same check.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!file_.empty());
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    layout->addWidget(when);
    layout->addWidget(buttons);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::addRow(const settings::SettingsInForce& inForce, const char* label,
                            QWidget* control, QWidget* button, Field field) {
    // Every control is named with the shared prefix plus its key. Its browse button and note take
    // the same name with a suffix.
    const QString name = Utf8(texts::names::kSettingPrefix) + Utf8(field.key);
    control->setObjectName(name);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(control, 1);
    if (button != nullptr) {
        button->setObjectName(name + QStringLiteral("_browse"));
        line->addWidget(button);
    }
    // A key with no recorded origin reads as the empty string and stays editable.
    const auto origin = inForce.origins.find(std::string_view(field.key));
    const std::string from = origin != inForce.origins.end() ? origin->second : std::string();
    // The value in force came from outside the file, so the row is shown but locked. fixed keeps
    // accept() from writing its key.
    if (from == "option" || from == "environment") {
        field.fixed = true;
        control->setEnabled(false);
        if (button != nullptr) {
            button->setEnabled(false);
        }
        auto* note = new QLabel(
            Tr(from == "option" ? texts::kSettingsFromOption : texts::kSettingsFromEnvironment));
        note->setObjectName(name + QStringLiteral("_note"));
        line->addWidget(note);
    }
    // The opening text is recorded from the filled control, so accept() compares like with like. A
    // box the user leaves as it was counts as unchanged, even where its text is not how the file
    // spells the value.
    field.opened = field.current();
    form_->addRow(Tr(label), row);
    fields_.push_back(std::move(field));
}

QWidget* SettingsDialog::browseButton(QLineEdit* edit, const char* filter) {
    auto* button = new QPushButton(Tr(texts::kSettingsBrowse));
    // The chooser answers through a callback. The QPointer becomes null if the line edit is
    // destroyed first, and the callback then writes nothing.
    connect(button, &QPushButton::clicked, this, [this, edit = QPointer<QLineEdit>(edit), filter] {
        desktop_.askOpenPath({Tr(filter), Tr(texts::kAnyFileFilter)},
                             [edit](std::optional<QString> chosen) {
                                 if (chosen && edit) {
                                     edit->setText(*chosen);
                                 }
                             });
    });
    return button;
}

void SettingsDialog::accept() {
    if (file_.empty()) {
        return;
    }
    // The message is shown and the dialog stays open with the user's edits, because
    // QDialog::accept is not reached.
    const auto notSaved = [this](const std::exception& error) {
        desktop_.showModalMessage(*this, Tr(texts::kSettingsNotSaved) + u'\n' + Utf8(error.what()),
                                  frontend::MessageIcon::kError, [] {});
    };
    try {
        // Read now, not when the dialog opened: a change made meanwhile by hand stays.
        settings::SettingsFileEditor editor = settings::SettingsFileEditor::Load(file_);
        bool changed = false;
        for (const Field& field : fields_) {
            // Locked fields and fields whose text matches the opening text are skipped, so the
            // file keeps whatever it has for them.
            if (field.fixed || field.current() == field.opened) {
                continue;
            }
            // A value sets the key, and nullopt removes it.
            if (const OptionalValue value = field.value()) {
                editor.set(field.key, *value);
            } else {
                editor.remove(field.key);
            }
            changed = true;
        }
        // When nothing changed, the file is neither checked nor written.
        if (changed) {
            // The file as the next start will read it: what the parser refuses is not written.
            const settings::FileSettings read = settings::ParseSettings(editor.text(), file_);
            if (read.proxies) {
                // An identity that cannot be used would otherwise be said only at Start.
                settings::SettingsInForce named;
                named.proxies = *read.proxies;
                named.origins.emplace("proxies", file_.string());
                settings::RoutesInForce(named);
            }
            editor.save(file_);
        }
    } catch (const settings::SettingsFileError& error) {
        notSaved(error);
        return;
    } catch (const settings::SettingsError& error) {
        notSaved(error);
        return;
    }
    // The dialog closes only after a save, or when nothing changed.
    QDialog::accept();
}

}  // namespace tavrinel::app
