#pragma once

#include <QString>
#include <QTemporaryDir>

#include <string>

// Writes bytes to a file in the folder and returns its full path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes);

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const QString& path);

// The photo log a run writes by default into a photo folder (which ends in a
// path separator).
QString PhotologPathOf(const QString& photoFolder);

// The system's text for an error number, in the language of the system (as the
// programs show it; the test's main sets the locale from the environment).
QString SystemErrorText(int error);
