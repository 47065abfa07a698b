#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class QAction;
class QMenu;

namespace tavrinel::app {

class Desktop;

// Where a keyword of the list stands.
enum class ListState { kPending, kRunning, kDone, kBlocked, kStopped, kFailed };

struct ListEntry {
    QString keyword;
    ListState state = ListState::kPending;
    int pages = 0;
    qint64 rows = 0;
    QString note;  // why it ended as it did, shown as the state's tooltip
};

// The keywords of the list with their states, pages and rows, in the order given. A keyword is
// kept once. User-interface thread only.
class KeywordListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Appends the keywords not in the list yet, trimmed, blank ones left out; returns how many.
    int addKeywords(const QStringList& keywords);
    void removeEntries(std::vector<int> rows);
    void clear();

    const ListEntry& entry(int row) const { return entries_.at(static_cast<std::size_t>(row)); }
    void setProgress(int row, ListState state, int pages, qint64 rows, const QString& note = {});
    // The rows a run takes, in order: every keyword not done.
    std::vector<int> runnableRows() const;

  private:
    std::vector<ListEntry> entries_;
};

// The list panel beside the results: a line to add keywords (Enter; a paste of several lines
// adds each), the list, and import, remove and clear. Read-only while a run goes.
class KeywordListPanel : public QWidget {
    Q_OBJECT

  public:
    KeywordListPanel(Desktop& desktop, QWidget* parent);

    KeywordListModel& model() const { return *model_; }
    void setRunning(bool running);
    // Whether runs record into a database, which keeps pages a finished keyword can go on from.
    void setDatabaseInUse(bool inUse);
    // The menu of the keyword selected, as a right click shows it.
    QMenu& rowMenu() const { return *rowMenu_; }
    // The row the menu is about: the current one; -1 when none.
    int menuRow() const;

    // Adds the keywords of text, one a line (typed, pasted, or a file's in UTF-8 or GB18030);
    // a text that is not a keyword list is said in a box.
    void addText(const QByteArray& bytes, const QString& sourceName);

  signals:
    void extendRequested(int row);
    void harvestAgainRequested(int row);

  public slots:
    void onImportClicked();
    void onRemoveClicked();
    void onClearClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showCount();
    // Enables the menu's items for the keyword it is about.
    void prepareRowMenu();

    Desktop& desktop_;
    KeywordListModel* model_ = nullptr;
    QLineEdit* addEdit_ = nullptr;
    QTableView* view_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* clear_ = nullptr;
    QLabel* count_ = nullptr;
    QMenu* rowMenu_ = nullptr;
    QAction* extend_ = nullptr;
    QAction* harvestAgain_ = nullptr;
    bool running_ = false;
    bool databaseInUse_ = false;
};

// The words of a state, in the face in force.
QString ListStateText(ListState state);

}  // namespace tavrinel::app
