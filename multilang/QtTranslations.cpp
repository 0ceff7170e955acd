#include "QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>

namespace {

// The code comes from the command line; only ASCII letters may reach a file name.
bool IsPlainLanguageCode(const QString& code) {
    return !code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) {
        return c.unicode() < 0x80 && c.isLetter();
    });
}

} // namespace

QString QtTranslationFile(const QString& code) {
    // Qt's own texts are English already; its English file holds nothing.
    if (!IsPlainLanguageCode(code) || code.compare(QStringLiteral("EN"), Qt::CaseInsensitive) == 0)
        return {};
    const QString name = QStringLiteral("qtbase_") + code.toLower() + QStringLiteral(".qm");
    for (const QString& folder :
         {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
          QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))}) {
        const QFileInfo file(QDir(folder), name);
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

QTranslator* InstallQtTranslations(const QString& code, QObject* owner) {
    const QString file = QtTranslationFile(code);
    if (file.isEmpty())
        return nullptr;
    auto* translator = new QTranslator(owner);
    if (!translator->load(file) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}
