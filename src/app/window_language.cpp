#include "app/window_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <vector>

#include "frontend/results_exporter.h"

namespace tavrinel::app {
namespace {

constexpr char kContext[] = "Tavrinel";

// Set while a translation of the window's own texts is installed: the Chinese face then costs
// no lookup at all.
std::atomic<bool> gTranslated{false};

// The fixed phrases of the engine's captions and messages, as the engine writes them (UTF-8).
// Their translations are in the .ts file under the same context.
constexpr const char* kEnginePhrases[] = {
    "开始",
    "停止",
    "当前页：",
    " 已到最后一页",
    "采集已停止",
    "1.IP被限制\r\n2.网络不稳定\r\n3.搜索的关键字无内容！",
    "请输入关键字",
    "请输入要采集的页数",
    "信息：",
    "导出成功.去重复后：",
    " 个",
    "失败",
    "原因：",
    "网络故障",
    "HTTP 错误",
    "百度安全验证",
    "无搜索结果",
    "无法识别的页面",
    "没有下一页链接",
    "下一页地址不在搜索站点上，未请求：",
    "下一页地址不在搜索站点上",
    "结果页 ",
    " 有 ",
    " 个条目，只采集前 ",
    " 个，其余跳过",
    frontend::kExportOverDatabaseReason,
};

// The engine's phrases with their translations, longest first, so that a phrase inside another
// (" 个" in " 个条目，只采集前 ") is replaced only where it stands alone. Made once, as the
// translation is installed; null under the Chinese face.
std::atomic<const std::vector<EnginePhrase>*> gPhrases{nullptr};

std::vector<EnginePhrase> TranslatedPhrases() {
    std::vector<EnginePhrase> phrases;
    for (const char* source : kEnginePhrases) {
        phrases.push_back({QString::fromUtf8(source), Tr(source)});
    }
    std::stable_sort(phrases.begin(), phrases.end(),
                     [](const EnginePhrase& a, const EnginePhrase& b) {
                         return a.source.size() > b.source.size();
                     });
    return phrases;
}

}  // namespace

Face ChooseFace(std::string_view setting, const QLocale& system) {
    if (setting == "en") {
        return Face::kEnglish;
    }
    if (setting == "zh_CN") {
        return Face::kChinese;
    }
    return system.language() == QLocale::English ? Face::kEnglish : Face::kChinese;
}

WindowLanguage::WindowLanguage(Face face) : face_(face) {
    // Qt speaks English of itself; under Chinese its dialogs and buttons need its translation.
    if (face == Face::kChinese && qt_.load(QStringLiteral("qtbase_zh_CN"),
                                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qtInstalled_ = QCoreApplication::installTranslator(&qt_);
    }
    // The window's English is built into the program.
    if (face == Face::kEnglish && own_.load(QStringLiteral(":/i18n/tavrinel_en.qm"))) {
        ownInstalled_ = QCoreApplication::installTranslator(&own_);
        gTranslated = ownInstalled_;
        if (ownInstalled_) {
            phrases_ = TranslatedPhrases();
            gPhrases = &phrases_;
        }
    }
}

WindowLanguage::~WindowLanguage() {
    if (ownInstalled_) {
        gPhrases = nullptr;
        gTranslated = false;
        QCoreApplication::removeTranslator(&own_);
    }
    if (qtInstalled_) {
        QCoreApplication::removeTranslator(&qt_);
    }
}

QString Tr(const char* source) {
    if (!gTranslated) {
        return QString::fromUtf8(source);
    }
    return QCoreApplication::translate(kContext, source);
}

QString Localized(const QString& shown) {
    const std::vector<EnginePhrase>* phrases = gPhrases;
    if (phrases == nullptr) {
        return shown;
    }
    QString localized = shown;
    for (const EnginePhrase& phrase : *phrases) {
        localized.replace(phrase.source, phrase.translated);
    }
    return localized;
}

}  // namespace tavrinel::app
