#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>
#include <string_view>
#include <vector>

namespace tavrinel::app {

// One of the engine's fixed phrases and its translation.
struct EnginePhrase {
    QString source;
    QString translated;
};

// The window's two faces. Chinese is the source of every text; English is a translation.
enum class Face { kChinese, kEnglish };

// The face a setting asks for ("zh_CN", "en", or "" / "auto" for the system's), and for the
// system's: English under an English locale, Chinese under any other.
Face ChooseFace(std::string_view setting, const QLocale& system);

// Installs, for as long as it lives, the translations of a face: Qt's own (its dialogs and
// buttons) and, for English, the window's. Build one before the window, on the user-interface
// thread.
class WindowLanguage {
  public:
    explicit WindowLanguage(Face face);
    ~WindowLanguage();
    WindowLanguage(const WindowLanguage&) = delete;
    WindowLanguage& operator=(const WindowLanguage&) = delete;

    Face face() const { return face_; }

  private:
    Face face_;
    QTranslator qt_;
    QTranslator own_;
    bool qtInstalled_ = false;
    bool ownInstalled_ = false;
    std::vector<EnginePhrase> phrases_;
};

// One of the window's texts (its Chinese source, UTF-8) in the face in force.
QString Tr(const char* source);

// A text the engine made of its fixed phrases and of values (a page number, a cause), in the
// face in force: under Chinese it is returned as it came; under English each fixed phrase is
// replaced by its translation. Only for the engine's captions and messages, never for results.
QString Localized(const QString& shown);

}  // namespace tavrinel::app
