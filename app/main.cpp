#include "OutputRun.h"
#include "QuindleVersion.h"
#include "Seams.h"
#include "UMain.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// "--version" and "--help" are answered before the window's libraries start,
// so that they work without a display. Any other first argument names the
// window's language.
bool AnswerAboutTheProgram(int argc, char* argv[]) {
    if (argc != 2)
        return false;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::puts("quindle " QUINDLE_VERSION);
        return true;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        std::puts("Usage: quindle [LANGUAGE]\n"
                  "       quindle --help | --version\n"
                  "Opens the window that turns a camera-trigger log and a folder of photos\n"
                  "into a photo log. LANGUAGE (de, en, ...) chooses the language file\n"
                  "Language_XX.dat instead of the system's language.");
        return true;
    }
    return false;
}

// The amethyst look. A style that cannot be applied is reported, and the program
// goes on in the default look.
void ApplyVisualStyle(QApplication& app) {
    QFile style(QStringLiteral(":/styles/amethyst.qss"));
    if (!style.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ShowMessageBox(nullptr,
                       QStringLiteral("Cannot apply the visual style: %1").arg(style.errorString()),
                       QString(), QMessageBox::Critical);
        return;
    }
    app.setStyleSheet(QString::fromUtf8(style.readAll()));
}

} // namespace

int main(int argc, char* argv[]) {
    if (AnswerAboutTheProgram(argc, argv))
        return 0;
    IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quindle"));
    QApplication::setOrganizationName(QStringLiteral("Quindle"));
    try {
        ApplyVisualStyle(app);
        TFMain window(QApplication::arguments().mid(1));
        window.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        ShowMessageBox(nullptr, QString::fromUtf8(error.what()), QString(), QMessageBox::Critical);
    } catch (...) {
        ShowMessageBox(nullptr, QString(), QString(), QMessageBox::Critical);
    }
    return 0;
}
