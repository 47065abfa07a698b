#include "app/results_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>
#include <iterator>
#include <numeric>

#include "app/window_texts.h"

namespace tavrinel::app {

ResultsView::ResultsView(QWidget* parent) : QTableView(parent) {
    setObjectName(QString::fromUtf8(texts::names::kResultsList));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);  // several rows, for Ctrl+C
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setMouseTracking(false);  // no hot tracking
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    // Fixed-height rows keep a list of a hundred thousand rows as cheap as a short one.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // From the user's first drag on, the widths are the user's.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!fittingColumns_) {
            columnsSetByUser_ = true;
        }
    });
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The selection is not drawn while the list does not have the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, colours.color(QPalette::Text));
    setPalette(colours);
}

void ResultsView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    columnsSetByUser_ = false;
    fitColumns();
}

void ResultsView::fitColumns() {
    if (columnsSetByUser_ || model() == nullptr) {
        return;
    }
    // Each column its own width; what the list has beyond them goes to every column but the
    // Id, in proportion to its width.
    const int* const widths = std::begin(texts::kColumnWidths);
    const int columns = static_cast<int>(std::size(texts::kColumnWidths));
    const int own = std::accumulate(widths, widths + columns, 0);
    const int growing = own - widths[0];
    const int spare = std::max(0, viewport()->width() - own);
    fittingColumns_ = true;
    int given = 0;
    for (int column = 0; column < columns; ++column) {
        int width = widths[column];
        if (column > 0) {
            // The last column takes what rounding left over, so the columns fill the list.
            width += column == columns - 1 ? spare - given : spare * widths[column] / growing;
            given += width - widths[column];
        }
        setColumnWidth(column, width);
    }
    fittingColumns_ = false;
}

void ResultsView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitColumns();
}

int ResultsView::selectedRow() const {
    if (selectionModel() == nullptr) {
        return -1;
    }
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ResultsView::makeRowVisible(int row) {
    if (model() == nullptr || row < 0 || row >= model()->rowCount()) {
        return;
    }
    scrollTo(model()->index(row, 0), QAbstractItemView::EnsureVisible);
}

QString ResultsView::selectedText() const {
    if (selectionModel() == nullptr) {
        return {};
    }
    QModelIndexList cells = selectionModel()->selectedIndexes();
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    QString copied;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            copied += cells[i].row() == cells[i - 1].row() ? u'\t' : u'\n';
        }
        copied += cells[i].data().toString();
    }
    return copied;
}

void ResultsView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selectedText());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool ResultsView::isCut(const QModelIndex& index) const {
    // The room the style leaves a cell's text, as the item delegate lays it out.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    return fontMetrics().horizontalAdvance(index.data().toString()) >
           visualRect(index).width() - margins;
}

bool ResultsView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QModelIndex index = indexAt(static_cast<QHelpEvent*>(event)->pos());
        if (index.isValid() && !isCut(index)) {
            // A text shown whole needs no tip.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

void ResultsView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton) {
        emit rightButtonReleased(event->globalPosition().toPoint());
    }
}

void ResultsView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit leftDoubleClicked();
    }
}

}  // namespace tavrinel::app
