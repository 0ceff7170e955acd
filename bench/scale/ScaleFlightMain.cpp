// Writes a flight of the given size: a trigger log of EVENTS events, one every
// second, and PHOTOS photos with EXIF dates, taken at the first PHOTOS events.

#include "SampleFlight.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

struct ScalePlan {
    QString folder;
    int events = 0;
    int photos = 0;
};

int PositiveNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0)
        throw std::invalid_argument("not a positive whole number: " + text.toStdString());
    return value;
}

void WriteLog(const QString& path, const std::vector<QDateTime>& times) {
    QFile file(path);
    const QByteArray bytes = TriggerLogText(times).toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void WriteFlight(const ScalePlan& plan) {
    const QDir root(plan.folder);
    if (!root.mkpath(QStringLiteral("photos")))
        throw std::runtime_error("cannot create " + plan.folder.toStdString() + "/photos");
    // Spread over days, as the time texts must stay valid however many events.
    const QDateTime first(QDate(2016, 5, 12), QTime(6, 0, 0), Qt::UTC);
    std::vector<QDateTime> times;
    times.reserve(static_cast<size_t>(plan.events));
    for (int event = 0; event < plan.events; ++event)
        times.push_back(first.addSecs(event));
    WriteLog(root.filePath(QStringLiteral("trigger.txt")), times);
    for (int photo = 0; photo < plan.photos && photo < plan.events; ++photo) {
        const QString path = root.filePath(
            QStringLiteral("photos/IMG_%1.JPG").arg(photo + 1, 6, 10, QLatin1Char('0')));
        WriteSampleJpeg(path, times[static_cast<size_t>(photo)]);
    }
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
        WriteFlight({arguments[0], PositiveNumber(arguments[1]), PositiveNumber(arguments[2])});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quindle-scale-flight: %s\n", error.what());
        return 1;
    }
    return 0;
}
