#pragma once

#include <QString>
#include <QStringList>

// The benchmarks' input files live in the folder named by QUINDLE_BENCH_INPUTS
// (the harness sets it and makes them first, so that no benchmark times their
// making); a benchmark run alone makes them in a temporary folder. Each is made
// once and reused; a half-written one is never taken for done.
QString BenchInputFolder();

// A lawn-mower survey's trigger log of the given number of events, in the
// 7-column format. Throws std::runtime_error when it cannot be written.
QString BenchLogPath(int lines);

struct BenchFlight {
    QString logPath;
    QStringList photoPaths; // in the order taken
};

// A sample flight of about the given number of photos with EXIF capture dates,
// one trigger without a photo and one extra photo. Throws std::runtime_error
// when it cannot be written.
BenchFlight BenchFlightOf(int photos);

// The same flight with real camera photos: stamped copies of the phone photo of
// CameraPhotos.h (a 30 KB EXIF block), each padded to 6 MB, in the folder
// camera_flight_N. Throws std::runtime_error when it cannot be written.
BenchFlight BenchCameraFlightOf(int photos);
