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

SampleFlightPlan SurveyPlan() {
    SampleFlightPlan plan;
    plan.firstTrigger = QDateTime(QDate(2024, 6, 8), QTime(10, 14, 5));
    plan.events = 32;
    plan.secondsBetweenEvents = 5;
    plan.cameraClockOffsetMs = (3 * 60 + 17) * 1000;
    plan.missedTrigger = 11;
    plan.extraPhotoAfter = 23;
    plan.pattern = FlightPattern::LawnMower;
    plan.eventsPerLeg = 8;
    return plan;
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
        const SampleFlightPlan plan = SurveyPlan();
        const SampleFlight flight =
            WriteSampleFlight(QFileInfo(arguments.first()).absoluteFilePath(), plan);
        Print(QStringLiteral("Trigger log: %1 (%2 events in %3 legs)\n")
                  .arg(QDir::toNativeSeparators(flight.logPath))
                  .arg(plan.events)
                  .arg((plan.events + plan.eventsPerLeg - 1) / plan.eventsPerLeg));
        Print(QStringLiteral("Photos:      %1 (%2 photos; camera clock 3:17 ahead, trigger %3 "
                             "without photo, one extra photo after trigger %4)\n")
                  .arg(QDir::toNativeSeparators(flight.photoFolder))
                  .arg(flight.photoPaths.size())
                  .arg(plan.missedTrigger)
                  .arg(plan.extraPhotoAfter));
        Print(QStringLiteral("First photo: %1, taken at trigger 1\n")
                  .arg(QDir::toNativeSeparators(flight.photoPaths.first())));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quindle-sample-flight: %s\n", error.what());
        return 1;
    }
}
