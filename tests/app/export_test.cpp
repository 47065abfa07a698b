#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include "frontend/results_exporter.h"
#include "store/results_database.h"
#include "window_fixture.h"

namespace tavrinel::test_support {
namespace {

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExportTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(folder.isValid());
    }

    // Chooses an export from the menu, answers its dialog with path and the kind of file filter
    // (nullopt: cancel) and waits until the dialog has been asked.
    void exportVia(const char* menuText, std::optional<QString> path, int filter = 0) {
        const std::size_t asked = desktop.saveRequests.size();
        desktop.setNextFileName(std::move(path), filter);
        menuItem(menuText)->trigger();
        ASSERT_TRUE(WaitUntil([&] { return desktop.saveRequests.size() == asked + 1; }));
    }

    QString successMessage(int count) const {
        return Shown(frontend::ui::ExportSucceededPrefix()) + QString::number(count) +
               Shown(frontend::ui::ExportSucceededSuffix());
    }

    QTemporaryDir folder;
};

TEST_F(ExportTest, DomainsAreDeduplicatedInFirstSeenOrderWithCaseKept) {
    appendRows({{"1", "t1", "http://a/", "a"},
                {"2", "t2", "http://b/", "b"},
                {"3", "t3", "http://a/x", "a"},
                {"4", "t4", "http://B/", "B"}});
    const QString path = folder.filePath(u"domains.txt"_qs);
    exportVia(app::texts::kExportDomains, path);
    ASSERT_TRUE(waitForMessage(text::Utf8ToSystem(successMessage(3).toStdString())));
    EXPECT_FALSE(desktop.messages.back().blocking);
    EXPECT_EQ(desktop.messages.back().icon, frontend::MessageIcon::kInformation);
    EXPECT_EQ(FileBytes(path), QByteArray("a\r\nb\r\nB\r\n"));
}

TEST_F(ExportTest, FullRowsJoinTitleAddressAndDomainInTheSystemText) {
    appendRows({{"1", System("标题"), "http://a/", "a"},
                {"2", System("标题"), "http://a/", "a"},  // same but for the Id: one line
                {"3", "t", "", ""}});
    const QString path = folder.filePath(u"full.txt"_qs);
    exportVia(app::texts::kExportFullInfo, path);
    ASSERT_TRUE(waitForMessage(text::Utf8ToSystem(successMessage(2).toStdString())));
    const QByteArray expected =
        QByteArray::fromStdString(System("标题") + "\thttp://a/\ta\r\nt\t\t\r\n");
    EXPECT_EQ(FileBytes(path), expected);
}

// The dialog proposes KEYWORD_KIND_DATE and opens in the folder last confirmed, never on the
// last file; cancelling writes nothing and says nothing.
TEST_F(ExportTest, TheDialogProposesANameAndRemembersTheFolder) {
    appendRows({{"1", "t", "http://a/", "a"}});
    const QString today = QDate::currentDate().toString(u"yyyyMMdd"_qs);
    const QString first = folder.filePath(u"first.txt"_qs);
    exportVia(app::texts::kExportDomains, first);
    ASSERT_TRUE(waitForMessage(text::Utf8ToSystem(successMessage(1).toStdString())));

    const std::size_t messages = desktop.messages.size();
    keywordEdit()->setText(u"a/b 词"_qs);
    exportVia(app::texts::kExportFullInfo, std::nullopt);
    QTest::qWait(100);
    EXPECT_EQ(desktop.messages.size(), messages);
    ASSERT_EQ(desktop.saveRequests.size(), 2u);
    EXPECT_EQ(desktop.saveRequests[0].folder, QString());
    EXPECT_EQ(desktop.saveRequests[0].fileName, u"Morvesk_域名_"_qs + today + u".txt"_qs);
    EXPECT_EQ(desktop.saveRequests[1].folder, QFileInfo(first).absolutePath());
    EXPECT_EQ(desktop.saveRequests[1].fileName, u"a_b 词_完整信息_"_qs + today + u".txt"_qs);
    // The system's text first, with the filter it always had.
    EXPECT_EQ(desktop.saveRequests[0].filters,
              (QStringList{u"文本文件（*.txt）(*.txt)"_qs, u"文本文件 UTF-8（*.txt）(*.txt)"_qs,
                           u"CSV 文件 UTF-8（*.csv）(*.csv)"_qs}));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"first.txt"_qs});
}

// The kinds of file the dialog offers: the system's text, UTF-8, and CSV; the next dialog
// starts on the kind last chosen.
TEST_F(ExportTest, TheChosenKindOfFileSetsTextAndForm) {
    appendRows({{"1", System("标题"), "http://a/", "a"}, {"2", "t,2", "http://b/", "b"}});
    struct Case {
        int filter;
        const char* name;
        QByteArray expected;
    };
    const Case cases[] = {
        {0, "gb.txt",
         QByteArray::fromStdString(System("标题") + "\thttp://a/\ta\r\nt,2\thttp://b/\tb\r\n")},
        {1, "utf8.txt",
         QByteArray("\xe6\xa0\x87\xe9\xa2\x98\thttp://a/\ta\r\nt,2\thttp://b/\tb\r\n")},
        {2, "rows.csv",
         QByteArray("\xef\xbb\xbftitle,url,domain\r\n\xe6\xa0\x87\xe9\xa2\x98,http://a/,a\r\n"
                    "\"t,2\",http://b/,b\r\n")},
    };
    int lastFilter = 0;
    for (const Case& item : cases) {
        const QString path = folder.filePath(QString::fromUtf8(item.name));
        const std::size_t messages = desktop.messages.size();
        exportVia(app::texts::kExportFullInfo, path, item.filter);
        EXPECT_EQ(desktop.saveRequests.back().filter, lastFilter) << item.name;
        ASSERT_TRUE(WaitUntil([&] { return desktop.messages.size() > messages; })) << item.name;
        EXPECT_EQ(FileBytes(path), item.expected) << item.name;
        lastFilter = item.filter;
    }
    EXPECT_TRUE(desktop.saveRequests.back().fileName.endsWith(u".txt"_qs));
    exportVia(app::texts::kExportDomains, std::nullopt);
    EXPECT_EQ(desktop.saveRequests.back().filter, 2);
    EXPECT_TRUE(desktop.saveRequests.back().fileName.endsWith(u".csv"_qs));
}

// An empty list asks for no file and says there is nothing to export.
TEST_F(ExportTest, AnEmptyListIsNotExported) {
    menuItem(app::texts::kExportDomains)->trigger();
    ASSERT_FALSE(desktop.messages.empty());
    EXPECT_EQ(desktop.messages.back().text, QString::fromUtf8(app::texts::kNothingToExport));
    EXPECT_TRUE(desktop.saveRequests.empty());
}

TEST_F(ExportTest, AFileThatCannotBeWrittenGivesTheErrorBox) {
    appendRows({{"1", "t", "http://a/", "a"}});
    const QString path = folder.filePath(u"missing/folder/x.txt"_qs);
    exportVia(app::texts::kExportDomains, path);
    // "失败" as it always was, then a line naming the file and why.
    ASSERT_TRUE(waitForMessage(frontend::ui::ExportFailedMessage() + "\r\n" + path.toStdString() +
                               ": " + std::strerror(ENOENT)));
    EXPECT_EQ(desktop.messages.back().icon, frontend::MessageIcon::kError);
    EXPECT_FALSE(desktop.messages.back().blocking);
}

// A results database chosen in the save dialog, by its name or through a link, is said to be
// one and stays as it was: the export would have replaced a harvest with a list.
TEST_F(ExportTest, AnSqliteDatabaseIsNeverWrittenOver) {
    const QString database = folder.filePath(u"results.db"_qs);
    {
        store::ResultsDatabase kept =
            store::ResultsDatabase::openForWriting(database.toStdString());
        kept.addKeywords(std::vector<text::Text>{"kept"});
    }
    const QByteArray before = FileBytes(database);
    const QString link = folder.filePath(u"link.txt"_qs);
    ASSERT_TRUE(QFile::link(database, link));
    appendRows({{"1", "t", "http://a/", "a"}});
    for (const QString& chosen : {database, link}) {
        SCOPED_TRACE(chosen.toStdString());
        exportVia(app::texts::kExportDomains, chosen);
        ASSERT_TRUE(waitForMessage(
            frontend::ui::ExportFailedMessage() + "\r\n" +
            text::Utf8ToSystem(chosen.toStdString() + ": " + frontend::kExportOverDatabaseReason)));
        EXPECT_EQ(FileBytes(database), before);
    }
}

}  // namespace
}  // namespace tavrinel::test_support
