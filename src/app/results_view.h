#pragma once

#include <QPoint>
#include <QTableView>

namespace tavrinel::app {

// The report view of the results list: grid lines, whole rows selected, no sorting, no editing,
// the column widths of the list. It reports the right-button release and the left double-click
// anywhere within the list; the window decides what they do.
//
// The columns share what the list grows by in the proportions of their widths until the user
// drags one; a cell too narrow for its text shows it whole as a tool tip; Ctrl+C copies the
// selected rows, cells TAB-separated, one line a row.
class ResultsView : public QTableView {
    Q_OBJECT

  public:
    explicit ResultsView(QWidget* parent);

    void setModel(QAbstractItemModel* model) override;

    // Index of the selected row, or -1 when none is selected.
    int selectedRow() const;
    // Scrolls as little as needed to show the row wholly; an index out of range does nothing.
    void makeRowVisible(int row);
    // The selected rows as text: cells joined by TAB, rows by LF, in the list's order.
    QString selectedText() const;

  signals:
    void rightButtonReleased(QPoint globalPosition);
    void leftDoubleClicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    void fitColumns();
    bool isCut(const QModelIndex& index) const;

    bool fittingColumns_ = false;
    bool columnsSetByUser_ = false;
};

}  // namespace tavrinel::app
