#pragma once

#include <QString>

class QObject;
class QTranslator;

// The file of Qt's own texts (file dialogs, message box buttons) for a language
// code such as "DE": qtbase_de.qm in Qt's translations folder, or in the folder
// "translations" beside the executable, where a Windows deployment puts it.
// Empty when there is none or the code is no plain language code.
QString QtTranslationFile(const QString& code);

// Installs Qt's own texts for the language for the whole application, for as
// long as the owner lives; null, and Qt's English, when there is no file.
QTranslator* InstallQtTranslations(const QString& code, QObject* owner);
