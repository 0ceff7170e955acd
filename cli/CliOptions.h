#pragma once

#include "OutputOptions.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The choices of one command-line run, as the window's controls would hold them.
struct CliOptions {
    QString logPath;
    QString photoPath;
    std::optional<double> startCounter; // none: the first event's counter
    std::optional<int> camera;          // a flight log's camera instance; none: its only one
    DataFormat dataFormat = Agisoft;
    DataSeperator dataSeperator = Tabulator;
    QStringList columns; // the written columns in order, for UserDefined
    QString outputName = DefaultPhotologName(Agisoft);
    bool fileTime = false;
    QString language; // empty: the system's language
    bool quiet = false;
    QString plotPath;     // empty: no picture of the matching
    QString geotagFolder; // empty: no geotagged copies
};

// Whether the arguments ask for a picture, which needs a GUI application object
// (the painter's fonts); known before the arguments are read in full.
bool WantsPicture(const QStringList& arguments);
// Whether they ask for geotagged copies, known as early.
bool WantsGeotaggedCopies(const QStringList& arguments);

// What is wrong with the command line, in a short sentence.
struct CliUsageError {
    QString text;
};

// Reads the arguments (the program name left out).
std::variant<CliOptions, CliUsageError> ParseCliArguments(const QStringList& arguments);

// The command's form, shown with a usage error.
QString CliSynopsis();
// The form and what the options mean.
QString CliUsageText();
