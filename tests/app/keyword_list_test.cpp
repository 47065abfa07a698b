// The keyword list panel: keywords typed, pasted and imported in either encoding, kept once.
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/keyword_list_panel.h"
#include "window_fixture.h"

namespace tavrinel::test_support {
namespace {

// Fixture on the main window's keyword list panel. Each test gets its own temporary folder for the
// files it imports.
class KeywordListTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // If the folder could not be made, every path written into it would be unusable, so the
        // test stops here.
        ASSERT_TRUE(folder.isValid());
    }

    app::KeywordListModel& model() const { return window->keywordList().model(); }

    // Reads the keywords back through the model's entries, row by row, as the model holds them.
    QStringList keywords() const {
        QStringList shown;
        for (int row = 0; row < model().rowCount(); ++row) {
            shown.append(model().entry(row).keyword);
        }
        return shown;
    }

    // Writes the bytes exactly as given, with no encoding step, so each case controls what the
    // importer reads. The QFile closes when it goes out of scope, before the import opens the
    // path.
    QString writeFile(const char* name, const QByteArray& bytes) {
        QString path = folder.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The open dialog's answer is scripted before the click, because the fake desktop answers the
    // dialog as soon as it is asked.
    void import(const QString& path) {
        desktop.setNextOpenFileName(path);
        window->keywordList().onImportClicked();
    }

    QTemporaryDir folder;
};

TEST_F(KeywordListTest, FilesInEitherEncodingAddTheirKeywordsOnce) {
    // Starts with a padded keyword and an empty one. The expected list shows the first one trimmed
    // and the empty one gone, and "abc" from the UTF-8 file adds nothing.
    model().addKeywords({u"  外贸 "_qs, u""_qs, u"abc"_qs});
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        // UTF-8 with a byte-order mark, a comment and CR LF
        {"utf8.txt", QByteArray("\xEF\xBB\xBF# list\r\n\xE4\xB8\xAD\xE5\x9B\xBD\r\nabc\r\n")},
        // GB18030: 中国 again and 机械
        {"gb.txt", QByteArray("\xD6\xD0\xB9\xFA\n\xBB\xFA\xD0\xB5\n")},
    };
    for (const Case& item : cases) {
        import(writeFile(item.name, item.bytes));
    }
    // 中国 appears once although both files hold it. The byte-order mark and the comment line add no
    // keyword.
    EXPECT_EQ(keywords(), (QStringList{u"外贸"_qs, u"abc"_qs, u"中国"_qs, u"机械"_qs}));
    EXPECT_TRUE(desktop.messages.empty());
    // Each import asks one open dialog.
    EXPECT_EQ(desktop.openFilters.size(), 2u);
    // The row added by import, 机械 at row 3, starts in the state shown as 待采集.
    EXPECT_EQ(app::ListStateText(model().entry(3).state), u"待采集"_qs);
}

// Each failure, a NUL byte in the content or a file that does not exist, must show its own error
// box and add nothing.
TEST_F(KeywordListTest, AFileThatIsNotAListSaysWhyAndAddsNothing) {
    import(writeFile("binary.txt", QByteArray("a\0b\n", 4)));
    import(folder.filePath(u"missing.txt"_qs));
    ASSERT_EQ(desktop.messages.size(), 2u);
    for (const FakeDesktop::Message& message : desktop.messages) {
        EXPECT_TRUE(message.text.startsWith(u"无法导入关键字文件：\n"_qs))
            << message.text.toStdString();
        EXPECT_EQ(message.icon, frontend::MessageIcon::kError);
    }
    // The box for the missing file names it.
    EXPECT_TRUE(desktop.messages[1].text.contains(u"missing.txt"_qs));
    EXPECT_EQ(model().rowCount(), 0);
}

TEST_F(KeywordListTest, RemoveAndClearWhileIdleOnly) {
    model().addKeywords({u"a"_qs, u"b"_qs, u"c"_qs});
    auto* view = window->findChild<QTableView*>(QString::fromUtf8(app::texts::names::kListView));
    ASSERT_NE(view, nullptr);
    view->selectRow(1);
    window->keywordList().onRemoveClicked();
    EXPECT_EQ(keywords(), (QStringList{u"a"_qs, u"c"_qs}));
    window->keywordList().setRunning(true);
    auto* add = window->findChild<QLineEdit*>(QString::fromUtf8(app::texts::names::kListAddEdit));
    EXPECT_FALSE(add->isEnabled());
    window->keywordList().setRunning(false);
    window->keywordList().onClearClicked();
    EXPECT_EQ(model().rowCount(), 0);
}

}  // namespace
}  // namespace tavrinel::test_support
