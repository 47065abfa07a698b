/*
 * Serves the rows of a RowStore to a Qt view as a snapshot that moves forward only when catchUp()
 * is called. catchUp() takes the store's pending changes, emits dataChanged for written rows the
 * view already has, and inserts the rows appended since; nothing else grows the shown count.
 * data() reads cells through cachedRow(), which reads a whole row from the store once and reuses
 * it for the row's other columns. deleteAllRows() empties the store and the count inside a model
 * reset.
 */
#include "app/results_model.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/window_language.h"
#include "app/window_texts.h"
#include "text/charset_converter.h"

namespace tavrinel::app {
ResultsModel::ResultsModel(std::shared_ptr<RowStore> store, QObject* parent)
    : QAbstractTableModel(parent), store_(std::move(store)) {}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so only the invisible root has rows. The count is shownRows_, not the
    // store's, so the view never asks for a row that catchUp() has not announced.
    return parent.isValid() ? 0 : shownRows_;
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(std::size(texts::kColumnTitles));
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            // The index was checked: its column is one of the four. The tip is the whole text,
            // which the view shows only where the cell cuts it.
            const text::Text* cell = run::CellOf(cachedRow(index.row()), index.column());
            // A null cell shows as empty text. Cells are converted through SystemToUtf8 before
            // they become a QString.
            return cell != nullptr ? QString::fromStdString(text::SystemToUtf8(*cell)) : QString();
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return Tr(texts::kColumnTitles[section]);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

const run::ResultRow& ResultsModel::cachedRow(int row) const {
    // A view painting row 5 asks for its four columns in turn: the first call copies the row out
    // of the store under its lock, and the next three reuse cachedRow_.
    if (row != cachedRowIndex_) {
        cachedRow_ = store_->row(row);
        cachedRowIndex_ = row;
    }
    return cachedRow_;
}

void ResultsModel::catchUp() {
    // The cached row may have been written since it was read, so it is dropped before anything is
    // announced.
    cachedRowIndex_ = -1;
    const RowStore::Changes changes = store_->takeChanges();
    const int shownBefore = shownRows_;
    // Written rows past the shown count are left to the insert below. Example: 10 rows shown, rows
    // 8 to 12 written, 13 rows in the store: dataChanged covers 8 to 9, and rows 10 to 12 are
    // inserted. With nothing shown, lastWritten is -1 and no dataChanged is sent.
    const int lastWritten = std::min(changes.lastWrittenRow, shownBefore - 1);
    if (changes.firstWrittenRow <= lastWritten) {
        emit dataChanged(index(changes.firstWrittenRow, 0), index(lastWritten, columnCount() - 1),
                         {Qt::DisplayRole});
    }
    if (changes.rowCount > shownBefore) {
        beginInsertRows({}, shownBefore, changes.rowCount - 1);
        shownRows_ = changes.rowCount;
        endInsertRows();
    }
}

void ResultsModel::deleteAllRows() {
    // The reset brackets the clear so that the view drops every index before the rows behind them
    // go.
    beginResetModel();
    cachedRowIndex_ = -1;
    store_->clear();
    shownRows_ = 0;
    endResetModel();
}

}  // namespace tavrinel::app
