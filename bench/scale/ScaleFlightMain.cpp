// Writes a flight of the given size: a trigger log of EVENTS events, one every
// second, and PHOTOS photos with EXIF dates, taken at the first PHOTOS events.

#include "SampleFlight.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

int PositiveNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0)
        throw std::invalid_argument("not a positive whole number: " + text.toStdString());
    return value;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() != 3) {
        std::fputs("Usage: quindle-scale-flight FOLDER EVENTS PHOTOS\n", stderr);
        return 2;
    }
    try {
        WriteScaleFlight(arguments[0], PositiveNumber(arguments[1]), PositiveNumber(arguments[2]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quindle-scale-flight: %s\n", error.what());
        return 1;
    }
    return 0;
}
