#pragma once

#include "TextLookup.h"

#include <QString>

#include <optional>

// Why the photo log may not take this name, looked up, with the name; nothing
// when it may. The photo log replaces whatever holds its name in the photo's
// folder, so the name is a plain file name (no folder, not "." or ".."), not
// a photo's name, and not that of the trigger log, a folder or anything but a
// regular file; nor a symbolic link, through which the file replaced could lie
// anywhere. The window and the command line both keep to this rule.
std::optional<QString> PhotologNameProblem(const QString& outputName, const QString& photoPath,
                                           const QString& logPath, const TextLookup& lookup);
