#include "OutputRun.h"
#include "Seams.h"
#include "UMain.h"

#include <QApplication>
#include <QFile>

#include <exception>

namespace {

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
