// The window's two faces: Chinese, the source, with Qt's own dialogs in Chinese too; English,
// a translation chosen by the locale or the settings.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QLocale>

#include "app/window_language.h"
#include "window_fixture.h"

namespace tavrinel::test_support {
namespace {

using app::Face;

// A set language wins over the locale, and both "" and "auto" leave the choice to the locale.
// English locales in the US or GB give English, while the Chinese, German and C locales all give
// Chinese.
TEST(WindowLanguageTest, TheSettingElseTheLocaleChoosesTheFace) {
    struct Case {
        const char* setting;
        const char* locale;
        Face face;
    };
    const Case cases[] = {
        {"", "zh_CN", Face::kChinese},      {"", "en_US", Face::kEnglish},
        {"", "en_GB", Face::kEnglish},      {"", "de_DE", Face::kChinese},
        {"", "C", Face::kChinese},          {"en", "zh_CN", Face::kEnglish},
        {"zh_CN", "en_US", Face::kChinese}, {"auto", "en_US", Face::kEnglish},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(app::ChooseFace(item.setting, QLocale(QString::fromUtf8(item.locale))), item.face)
            << item.setting << " " << item.locale;
    }
}

class ChineseFaceTest : public WindowTest {
  protected:
    // Constructed before SetUp opens the window, so the window is built in this face.
    app::WindowLanguage language{Face::kChinese};
};

// Qt's own buttons and dialogs speak Chinese with the window; its texts stay the source's.
TEST_F(ChineseFaceTest, QtsDialogsAreChineseAndTheWindowsTextsTheSources) {
    // Asks Qt's own catalog for a platform theme button text; in the Chinese face it must come
    // back translated.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), u"是(&Y)"_qs);
    EXPECT_EQ(startButton()->text(), u"开始"_qs);
    EXPECT_EQ(pageCounter()->text(), u"当前页：0"_qs);
    EXPECT_EQ(
        window->findChild<QLabel*>(QString::fromUtf8(app::texts::names::kKeywordLabel))->text(),
        u"关键字："_qs);
    EXPECT_EQ(list()->model()->headerData(2, Qt::Horizontal).toString(), u"页面地址"_qs);
    EXPECT_NE(menuItem(app::texts::kDeleteAll), nullptr);
    // In the Chinese face, Localized returns engine texts unchanged.
    EXPECT_EQ(app::Localized(u"当前页：3 已到最后一页"_qs), u"当前页：3 已到最后一页"_qs);
}

class EnglishFaceTest : public WindowTest {
  protected:
    app::WindowLanguage language{Face::kEnglish};
};

TEST_F(EnglishFaceTest, TheWindowSpeaksEnglish) {
    EXPECT_EQ(startButton()->text(), u"Start"_qs);
    EXPECT_EQ(pageCounter()->text(), u"Page: 0"_qs);
    EXPECT_EQ(
        window->findChild<QLabel*>(QString::fromUtf8(app::texts::names::kKeywordLabel))->text(),
        u"Keyword:"_qs);
    EXPECT_EQ(list()->model()->headerData(1, Qt::Horizontal).toString(), u"Title"_qs);
    // Separators are skipped, so only item texts are compared, in order.
    QStringList items;
    for (const QAction* action : menu()->actions()) {
        if (!action->isSeparator()) {
            items.append(action->text());
        }
    }
    EXPECT_EQ(items, (QStringList{u"Export domains"_qs, u"Export full rows"_qs, u"Delete all"_qs,
                                  u"Open database…"_qs, u"New database…"_qs,
                                  u"Export domains from the database…"_qs,
                                  u"Export full rows from the database…"_qs, u"Settings…"_qs}));
    // In the English face, Qt's own texts stay as they are in the source.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), u"&Yes"_qs);
}

// Every text of the window's own has its English: a slip in the translation file (a message
// left open) silently leaves a Chinese text in the English face.
TEST_F(EnglishFaceTest, EveryWindowTextHasItsEnglish) {
    // Each listed text must come back from Tr changed, because an untranslated message returns its
    // source unchanged. A new window text is covered only once it is added here.
    const char* const texts[] = {
        app::texts::kKeywordLabel,
        app::texts::kPageCountLabel,
        app::texts::kAutoScroll,
        app::texts::kMenuTitle,
        app::texts::kExportDomains,
        app::texts::kExportFullInfo,
        app::texts::kDeleteAll,
        app::texts::kDeleteAllQuestion,
        app::texts::kRowCount,
        app::texts::kNoBrowser,
        app::texts::kDatabaseUnavailable,
        app::texts::kDatabaseWriteFailed,
        app::texts::kKeywordAlreadyHarvested,
        app::texts::kKeywordCannotResume,
        app::texts::kOpenDatabase,
        app::texts::kNewDatabase,
        app::texts::kExportDatabaseDomains,
        app::texts::kExportDatabaseRows,
        app::texts::kDatabaseOpenFailed,
        app::texts::kExportFileFilter,
        app::texts::kExportUtf8Filter,
        app::texts::kExportCsvFilter,
        app::texts::kExportKindDomains,
        app::texts::kExportKindRows,
        app::texts::kNothingToExport,
        app::texts::kListSwitch,
        app::texts::kListAddPlaceholder,
        app::texts::kListImport,
        app::texts::kListRemove,
        app::texts::kListClear,
        app::texts::kListCount,
        app::texts::kListPending,
        app::texts::kListRunning,
        app::texts::kListDone,
        app::texts::kListBlocked,
        app::texts::kListStopped,
        app::texts::kListFailed,
        app::texts::kListExtend,
        app::texts::kListHarvestAgain,
        app::texts::kListNoMorePages,
        app::texts::kListExtendHow,
        app::texts::kListHarvestAgainQuestion,
        app::texts::kListHarvestAgainShared,
        app::texts::kQueueHandedOn,
        app::texts::kQueueTakenOver,
        app::texts::kDatabaseFailed,
        app::texts::kListEnded,
        app::texts::kListImportFailed,
        app::texts::kKeywordFileFilter,
        app::texts::kAnyFileFilter,
        app::texts::kStatusDatabase,
        app::texts::kStatusNoDatabase,
        app::texts::kStatusProgress,
        app::texts::kStatusRequests,
        app::texts::kStatusWaiting,
        app::texts::kStatusIdentities,
        app::texts::kStatusIdentitiesBack,
        app::texts::kIdentitiesUnusable,
        app::texts::kNoIdentityLeft,
        app::texts::kSettingsMenuItem,
        app::texts::kSettingsTitle,
        app::texts::kSettingsFile,
        app::texts::kSettingsNoFile,
        app::texts::kSettingsProfile,
        app::texts::kSettingsPerPage,
        app::texts::kSettingsDefault,
        app::texts::kSettingsParallel,
        app::texts::kSettingsDelay,
        app::texts::kSettingsCooldown,
        app::texts::kSettingsRetries,
        app::texts::kSettingsProxies,
        app::texts::kSettingsCookieFile,
        app::texts::kSettingsDatabase,
        app::texts::kSettingsTimeRange,
        app::texts::kSettingsSite,
        app::texts::kSettingsLanguage,
        app::texts::kSettingsLanguageAuto,
        app::texts::kSettingsBrowse,
        app::texts::kSettingsFromOption,
        app::texts::kSettingsFromEnvironment,
        app::texts::kSettingsWhen,
        app::texts::kSettingsNotSaved,
        app::texts::kSettingsNotApplied,
        app::texts::kCookieFileFilter,
        app::texts::kDatabaseFileFilter,
        app::texts::kSettingsDatabaseExample,
    };
    for (const char* text : texts) {
        EXPECT_NE(app::Tr(text), QString::fromUtf8(text)) << text;
    }
    // The "Id" column title reads the same in both languages, so it is skipped.
    for (const char* title : app::texts::kColumnTitles) {
        if (QString::fromUtf8(title) != u"Id"_qs) {
            EXPECT_NE(app::Tr(title), QString::fromUtf8(title)) << title;
        }
    }
    for (const char* title : app::texts::kListColumnTitles) {
        EXPECT_NE(app::Tr(title), QString::fromUtf8(title)) << title;
    }
}

// The engine's texts are made of fixed phrases and values; each phrase is translated where it
// stands, the values are kept.
TEST_F(EnglishFaceTest, TheEnginesComposedTextsAreTranslatedPhraseByPhrase) {
    struct Case {
        QString shown;
        QString english;
    };
    // Each case keeps its values in the English form: page numbers, counts, the URL and the CR LF
    // line breaks.
    const Case cases[] = {
        {u"当前页：3 已到最后一页"_qs, u"Page: 3 (the last page)"_qs},
        {u"导出成功.去重复后：12 个"_qs, u"Exported. After removing repeats: 12 lines"_qs},
        {u"1.IP被限制\r\n2.网络不稳定\r\n3.搜索的关键字无内容！\r\n原因：百度安全验证\r\n采集已停止"_qs,
         u"1. The address is blocked\r\n2. The network is unstable\r\n3. The keyword has no "
         u"results!\r\nCause: Baidu security verification\r\nThe harvest has stopped"_qs},
        {u"结果页 http://e/s?wd=a 有 12 个条目，只采集前 10 个，其余跳过"_qs,
         u"The result page http://e/s?wd=a has 12 entries; only the first 10 are harvested, the "
         u"rest skipped"_qs},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(app::Localized(item.shown), item.english);
    }
}

}  // namespace
}  // namespace tavrinel::test_support
