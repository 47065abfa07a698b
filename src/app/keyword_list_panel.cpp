/*
 * Holds the keyword list as a table model and the panel that edits it. Typed, pasted or imported
 * text goes through addText, which parses it with settings::ReadKeywordList, converts each keyword
 * with text::SystemToUtf8 and hands the result to addKeywords, where duplicates and blanks are
 * dropped. During a run the caller takes the rows from runnableRows and reports each keyword's
 * outcome through setProgress. setRunning and setDatabaseInUse store flags that prepareRowMenu
 * reads each time the row menu opens. The menu always acts on the view's current row, which a
 * right click sets before the popup.
 */
#include "app/keyword_list_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

#include "app/desktop.h"
#include "app/window_language.h"
#include "app/window_texts.h"
#include "settings/keyword_list.h"
#include "text/charset_converter.h"

namespace tavrinel::app {
namespace {

// Column order must match texts::kListColumnTitles: columnCount takes that array's size, and data
// and headerData index by these values.
enum Column { kKeywordColumn, kStateColumn, kPagesColumn, kRowsColumn };

// A keyword file larger than this is not one a person made for the window.
constexpr qint64 kMaxImportBytes = qint64{64} << 20;

}  // namespace

// Every enum value has a case; the empty text after the switch is reached only for a value outside
// the enum.
QString ListStateText(ListState state) {
    switch (state) {
        case ListState::kPending:
            return Tr(texts::kListPending);
        case ListState::kRunning:
            return Tr(texts::kListRunning);
        case ListState::kDone:
            return Tr(texts::kListDone);
        case ListState::kBlocked:
            return Tr(texts::kListBlocked);
        case ListState::kStopped:
            return Tr(texts::kListStopped);
        case ListState::kFailed:
            return Tr(texts::kListFailed);
    }
    return {};
}

int KeywordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int KeywordListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(std::size(texts::kListColumnTitles));
}

// Rows past the end return nothing before entry() is called, because entry() uses at() and would
// throw.
QVariant KeywordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ListEntry& item = entry(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case kKeywordColumn:
                return item.keyword;
            case kStateColumn:
                return ListStateText(item.state);
            case kPagesColumn:
                return item.pages;
            case kRowsColumn:
                return item.rows;
            default:
                return {};
        }
    }
    // On the state column the note takes over the tooltip once it is set; every other cell, and a
    // state without a note, shows the keyword.
    if (role == Qt::ToolTipRole) {
        return index.column() == kStateColumn && !item.note.isEmpty() ? QVariant(item.note)
                                                                      : QVariant(item.keyword);
    }
    // Only the pages and rows columns, the last two, are right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() >= kPagesColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant KeywordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The section is range-checked before it indexes the plain title array.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= columnCount()) {
        return {};
    }
    return Tr(texts::kListColumnTitles[section]);
}

// New keywords also go into known, so repeats inside the same input count once: with "a" listed
// and input " a", "b", "b ", "" only "b" is added and 1 is returned. Matching is exact after
// trimming, so case variants are separate keywords.
int KeywordListModel::addKeywords(const QStringList& keywords) {
    QSet<QString> known;
    for (const ListEntry& item : entries_) {
        known.insert(item.keyword);
    }
    std::vector<ListEntry> added;
    for (const QString& given : keywords) {
        const QString keyword = given.trimmed();
        if (!keyword.isEmpty() && !known.contains(keyword)) {
            known.insert(keyword);
            ListEntry item;
            item.keyword = keyword;
            added.push_back(std::move(item));
        }
    }
    // With nothing new, no insert signal is sent and 0 is returned.
    if (added.empty()) {
        return 0;
    }
    const int first = rowCount();
    // All new rows are announced as one block starting at the old row count.
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    entries_.insert(entries_.end(), added.begin(), added.end());
    endInsertRows();
    return static_cast<int>(added.size());
}

void KeywordListModel::removeEntries(std::vector<int> rows) {
    // From the last, so that the rows still to go keep their numbers.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // std::unique drops only neighbouring repeats, which the descending sort has put together: {1,
    // 3, 1} becomes {3, 1}.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        // Rows out of range are skipped without notice; each valid one is removed with its own
        // remove signal.
        if (row >= 0 && row < rowCount()) {
            beginRemoveRows({}, row, row);
            entries_.erase(entries_.begin() + row);
            endRemoveRows();
        }
    }
}

void KeywordListModel::clear() {
    beginResetModel();
    entries_.clear();
    endResetModel();
}

// A row out of range is ignored. The note is replaced as well, so leaving it out clears an earlier
// note.
void KeywordListModel::setProgress(int row, ListState state, int pages, qint64 rows,
                                   const QString& note) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    ListEntry& item = entries_[static_cast<std::size_t>(row)];
    item.state = state;
    item.pages = pages;
    item.rows = rows;
    item.note = note;
    // The keyword column is left out of the changed range because setProgress never changes it.
    emit dataChanged(index(row, kStateColumn), index(row, kRowsColumn));
}

std::vector<int> KeywordListModel::runnableRows() const {
    std::vector<int> rows;
    for (int row = 0; row < rowCount(); ++row) {
        // Pending, running, blocked, stopped and failed rows are all taken again, in ascending row
        // order.
        if (entry(row).state != ListState::kDone) {
            rows.push_back(row);
        }
    }
    return rows;
}

KeywordListPanel::KeywordListPanel(Desktop& desktop, QWidget* parent)
    : QWidget(parent), desktop_(desktop) {
    setObjectName(QString::fromUtf8(texts::names::kListPanel));
    model_ = new KeywordListModel(this);

    addEdit_ = new QLineEdit(this);
    addEdit_->setObjectName(QString::fromUtf8(texts::names::kListAddEdit));
    addEdit_->setPlaceholderText(Tr(texts::kListAddPlaceholder));
    // The add line and the view both send their keys through eventFilter, which is how a paste of
    // several lines is caught.
    addEdit_->installEventFilter(this);

    view_ = new QTableView(this);
    view_->setObjectName(QString::fromUtf8(texts::names::kListView));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The keyword column takes the spare width; the others keep a width the user can drag.
    view_->horizontalHeader()->setSectionResizeMode(kKeywordColumn, QHeaderView::Stretch);
    view_->installEventFilter(this);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);

    rowMenu_ = new QMenu(this);
    rowMenu_->setObjectName(QString::fromUtf8(texts::names::kListMenu));
    extend_ = rowMenu_->addAction(Tr(texts::kListExtend));
    harvestAgain_ = rowMenu_->addAction(Tr(texts::kListHarvestAgain));
    // The enabled state is worked out when the menu is about to show, so it also holds when the
    // menu is popped up through rowMenu() rather than by a right click.
    connect(rowMenu_, &QMenu::aboutToShow, this, &KeywordListPanel::prepareRowMenu);
    // The row is read when the item is chosen; with no current row nothing is emitted.
    connect(extend_, &QAction::triggered, this, [this] {
        if (const int row = menuRow(); row >= 0) {
            emit extendRequested(row);
        }
    });
    connect(harvestAgain_, &QAction::triggered, this, [this] {
        if (const int row = menuRow(); row >= 0) {
            emit harvestAgainRequested(row);
        }
    });
    // A right click on empty space shows no menu. The row under the pointer is made current first,
    // so menuRow and prepareRowMenu refer to it.
    connect(view_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        if (view_->indexAt(at).isValid()) {
            view_->setCurrentIndex(view_->indexAt(at));
            rowMenu_->popup(view_->viewport()->mapToGlobal(at));
        }
    });

    import_ = new QPushButton(Tr(texts::kListImport), this);
    remove_ = new QPushButton(Tr(texts::kListRemove), this);
    clear_ = new QPushButton(Tr(texts::kListClear), this);
    count_ = new QLabel(this);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(import_);
    buttons->addWidget(remove_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    buttons->addWidget(count_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(addEdit_);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);

    // With no source name, a line that holds no keyword adds nothing and shows no message; the
    // line is cleared either way.
    connect(addEdit_, &QLineEdit::returnPressed, this, [this] {
        addText(addEdit_->text().toUtf8(), QString());
        addEdit_->clear();
    });
    connect(import_, &QPushButton::clicked, this, &KeywordListPanel::onImportClicked);
    connect(remove_, &QPushButton::clicked, this, &KeywordListPanel::onRemoveClicked);
    connect(clear_, &QPushButton::clicked, this, &KeywordListPanel::onClearClicked);
    // The count follows inserts, removals and resets; setProgress only changes data, which leaves
    // the count as it is.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &KeywordListPanel::showCount);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &KeywordListPanel::showCount);
    connect(model_, &QAbstractItemModel::modelReset, this, &KeywordListPanel::showCount);
    showCount();
}

// This is the current index, not the selection, so with several rows selected the menu is about
// the last one clicked.
int KeywordListPanel::menuRow() const {
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void KeywordListPanel::setDatabaseInUse(bool inUse) { databaseInUse_ = inUse; }

void KeywordListPanel::prepareRowMenu() {
    const int row = menuRow();
    // With no current row the state counts as pending, and both items end up disabled.
    const ListState state = row >= 0 ? model_->entry(row).state : ListState::kPending;
    // Only the database keeps the pages a finished keyword goes on from.
    extend_->setEnabled(!running_ && databaseInUse_ && state == ListState::kDone);
    // Harvest again is offered for any keyword that has been tried: done, blocked, stopped or
    // failed.
    harvestAgain_->setEnabled(!running_ && row >= 0 && state != ListState::kPending &&
                              state != ListState::kRunning);
}

void KeywordListPanel::setRunning(bool running) {
    // The flag only takes effect when the menu is next shown. The view itself stays usable, while
    // the editing controls are disabled.
    running_ = running;
    for (QWidget* control : {static_cast<QWidget*>(addEdit_), static_cast<QWidget*>(import_),
                             static_cast<QWidget*>(remove_), static_cast<QWidget*>(clear_)}) {
        control->setEnabled(!running);
    }
}

void KeywordListPanel::addText(const QByteArray& bytes, const QString& sourceName) {
    // Text that is blank after trimming returns before parsing, so an empty paste or line never
    // reaches the parser.
    if (bytes.trimmed().isEmpty()) {
        return;
    }
    try {
        // The name is used by ReadKeywordList for its error text: the file's path, or a fixed
        // phrase for typed and pasted text.
        const settings::KeywordList list = settings::ReadKeywordList(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            sourceName.isEmpty() ? "the keywords given" : sourceName.toStdString());
        QStringList keywords;
        for (const text::Text& keyword : list.keywords) {
            // Each parsed keyword passes through text::SystemToUtf8 before it becomes a QString.
            keywords.append(QString::fromStdString(text::SystemToUtf8(keyword)));
        }
        model_->addKeywords(keywords);
    } catch (const settings::KeywordListError& error) {
        // Typed lines that hold no keyword (comments only) add nothing, without a word.
        if (!sourceName.isEmpty()) {
            desktop_.showBlockingMessage(
                Tr(texts::kListImportFailed) + u'\n' + QString::fromUtf8(error.what()),
                frontend::MessageIcon::kError);
        }
    }
}

void KeywordListPanel::onImportClicked() {
    // The callback may run after the panel is gone, so it goes through a QPointer and does nothing
    // once the panel has been destroyed.
    desktop_.askOpenPath({Tr(texts::kKeywordFileFilter), Tr(texts::kAnyFileFilter)},
                         [self = QPointer<KeywordListPanel>(this)](std::optional<QString> path) {
                             if (!self || !path) {
                                 return;
                             }
                             QFile file(*path);
                             if (!file.open(QIODevice::ReadOnly)) {
                                 self->desktop_.showBlockingMessage(
                                     Tr(texts::kListImportFailed) + u'\n' + *path +
                                         QStringLiteral(": ") + file.errorString(),
                                     frontend::MessageIcon::kError);
                                 return;
                             }
                             // At most kMaxImportBytes are read, so for a larger file only its
                             // first part reaches addText.
                             self->addText(file.read(kMaxImportBytes), *path);
                         });
}

void KeywordListPanel::onRemoveClicked() {
    std::vector<int> rows;
    // Every selected row is collected; removeEntries sorts them, so the selection's order does not
    // matter.
    for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    model_->removeEntries(std::move(rows));
}

void KeywordListPanel::onClearClicked() { model_->clear(); }

bool KeywordListPanel::eventFilter(QObject* watched, QEvent* event) {
    // A paste of several lines, in the add line or on the list, adds each line.
    if (event->type() == QEvent::KeyPress && addEdit_->isEnabled() &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        const QString pasted = QApplication::clipboard()->text();
        // On the list a paste is always taken. In the add line only a paste of several lines is
        // taken; one line falls through to the line's own paste.
        if (watched == view_ || pasted.contains(u'\n')) {
            addText(pasted.toUtf8(), QString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KeywordListPanel::showCount() {
    // kListCount holds a %1 slot that takes the number of rows.
    count_->setText(Tr(texts::kListCount).arg(model_->rowCount()));
}

}  // namespace tavrinel::app
