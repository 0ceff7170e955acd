// Writes a sample survey flight to try Quindle on: a trigger log and a folder of
// photos whose camera clock runs a few minutes ahead, with one trigger that got
// no photo and one photo that belongs to no trigger.

#include "SampleFlight.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace {

SampleFlightSpec SurveySpec() {
    SampleFlightSpec spec;
    spec.firstTrigger = QDateTime(QDate(2024, 6, 8), QTime(10, 14, 5));
    spec.events = 32;
    spec.secondsBetweenEvents = 5;
    spec.cameraClockOffsetMs = (3 * 60 + 17) * 1000;
    spec.missedTrigger = 11;
    spec.extraPhotoAfter = 23;
    spec.pattern = FlightPattern::LawnMower;
    spec.eventsPerLeg = 8;
    return spec;
}

void Print(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() != 1 || arguments.first().startsWith(QLatin1Char('-'))) {
        std::fputs("Usage: quindle-sample-flight FOLDER\n"
                   "Writes FOLDER/trigger.txt and the photos into FOLDER/photos.\n",
                   stderr);
        return 2;
    }
    try {
        const SampleFlightSpec spec = SurveySpec();
        const SampleFlight flight =
            WriteSampleFlight(QFileInfo(arguments.first()).absoluteFilePath(), spec);
        Print(QStringLiteral("Trigger log: %1 (%2 events in %3 legs)\n")
                  .arg(QDir::toNativeSeparators(flight.logPath))
                  .arg(spec.events)
                  .arg((spec.events + spec.eventsPerLeg - 1) / spec.eventsPerLeg));
        Print(QStringLiteral("Photos:      %1 (%2 photos; camera clock 3:17 ahead, trigger %3 "
                             "without photo, one extra photo after trigger %4)\n")
                  .arg(QDir::toNativeSeparators(flight.photoFolder))
                  .arg(flight.photoPaths.size())
                  .arg(spec.missedTrigger)
                  .arg(spec.extraPhotoAfter));
        Print(QStringLiteral("First photo: %1, taken at trigger 1\n")
                  .arg(QDir::toNativeSeparators(flight.photoPaths.first())));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quindle-sample-flight: %s\n", error.what());
        return 1;
    }
}
