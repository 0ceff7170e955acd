// Writes the fuzzers' seed corpora, one folder per fuzzer, from the project's own
// sample generators: trigger logs of made-up flights, their time texts, language
// lines, JPEGs with and without EXIF dates, geotagged and with EXIF thumbnails,
// and flight controllers' logs and RTK timestamp files in each form their writers know.

#include "DataFlashWriter.h"
#include "DjiMrkWriter.h"
#include "GeotagCopy.h"
#include "SampleFlight.h"
#include "SampleFlightLogs.h"
#include "ULogWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringConverter>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Creates the folder with its parents and replaces a seed of the same name, so names must differ
// within a folder. A folder that cannot be made shows up as a failure to open the file; the
// exception ends the run in main.
void WriteSeed(const QString& folder, const QString& name, const QByteArray& bytes) {
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
}

// Times five seconds apart from a fixed start, so each run gives the same ones: three events fall
// at 10:22:33, 10:22:38 and 10:22:43.
std::vector<QDateTime> TriggerTimes(int events) {
    std::vector<QDateTime> times;
    const QDateTime first(QDate(2016, 5, 12), QTime(10, 22, 33));
    for (int i = 0; i < events; ++i)
        times.push_back(first.addSecs(5 * i));
    return times;
}

// The encoder is asked for the byte order mark explicitly: FF FE in front of little-endian text,
// FE FF in front of big-endian.
QByteArray Utf16WithMark(const QString& text, QStringConverter::Encoding encoding) {
    QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
    return encode(text);
}

void WriteTriggerLogSeeds(const QString& folder) {
    const QString line = TriggerLogText(TriggerTimes(3));
    const QString survey = TriggerLogText(TriggerTimes(12), LawnMowerPositions(12, 4));
    WriteSeed(folder, "line.txt", line.toUtf8());
    WriteSeed(folder, "survey.txt", survey.toUtf8());
    // replace() changes the string it is called on, so each variant works on a copy and the line
    // stays as it was for the next.
    WriteSeed(folder, "crlf.txt", QString(line).replace("\n", "\r\n").toUtf8());
    WriteSeed(folder, "utf8-bom.txt", "\xEF\xBB\xBF" + line.toUtf8());
    WriteSeed(folder, "utf16le.txt", Utf16WithMark(line, QStringConverter::Utf16LE));
    WriteSeed(folder, "utf16be.txt", Utf16WithMark(line, QStringConverter::Utf16BE));
    // Turns every full stop in the text into a comma, wherever it stands, not just those in
    // numbers.
    WriteSeed(folder, "comma-decimals.txt", QString(line).replace(".", ",").toUtf8());
}

// The number of times and of positions must be kept in step: six of each here.
std::vector<CameraEvent> SurveyEvents(int cameras = 1) {
    return SampleCameraEvents(TriggerTimes(6), LawnMowerPositions(6, 3), 1, cameras);
}

// The size is passed along because binary logs contain zero bytes, which would otherwise end the
// text early.
QByteArray Bytes(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Each form the writers know: the layouts of the firmware's history, TRIG rows,
// rows before the fix, two cameras, and the records of other sensors between.
void WriteDataFlashSeeds(const QString& folder, DataFlashForm form) {
    int n = 0;
    for (const DataFlashEra era : kDataFlashEras) {
        DataFlashWriteOptions options;
        options.era = era;
        // Special features are spread over the eras, so that each seed stays small: Since44 has
        // two events before the fix and two cameras, Since2016 the filler records, Copter33 only
        // TRIG rows, and Copter31 no GPS records.
        options.eventsBeforeFix = era == DataFlashEra::Since44 ? 2 : 0;
        options.filler = era == DataFlashEra::Since2016 ? 3 : 0;
        options.trigRowsOnly = era == DataFlashEra::Copter33;
        options.gpsRecords = era != DataFlashEra::Copter31;
        const std::vector<CameraEvent> events = SurveyEvents(era == DataFlashEra::Since44 ? 2 : 1);
        std::string bytes;
        // The log arrives in pieces, which are joined here before the seed is written in one go.
        WriteDataFlashLog(events, options, form,
                          [&bytes](std::string_view piece) { bytes += piece; });
        // The running number keeps the names distinct and in the order of kDataFlashEras.
        WriteSeed(folder, QString("%1-%2.log").arg(++n).arg(DataFlashEraName(era)), Bytes(bytes));
    }
}

void WriteULogSeeds(const QString& folder) {
    // Each entry sets only the options its name speaks of and leaves the others at their defaults,
    // so a seed shows one departure from the plain log.
    const std::pair<const char*, ULogWriteOptions> forms[] = {
        {"plain.ulg", {}},
        {"no-utc-gps.ulg", {.utcTimes = false, .gpsRows = true}},
        {"no-trailing-padding.ulg", {.omitTrailingPadding = true}},
        {"report-field.ulg", {.reportField = true}},
        {"version-0.ulg", {.version = 0}},
        {"filler.ulg", {.fillerMessages = 3}},
    };
    for (const auto& [name, options] : forms)
        WriteSeed(folder, name, Bytes(ULogBytes(SurveyEvents(), options)));
    WriteSeed(folder, "two-cameras.ulg", Bytes(ULogBytes(SurveyEvents(2))));
}

void WriteDjiMrkSeeds(const QString& folder) {
    WriteSeed(folder, "dji.mrk", Bytes(DjiMrkBytes(SurveyEvents())));
    WriteSeed(folder, "blanks-lf.mrk",
              Bytes(DjiMrkBytes(SurveyEvents(), {.separator = " ", .lineEnd = "\n"})));
    WriteSeed(folder, "placeholders.mrk",
              Bytes(DjiMrkBytes(SurveyEvents(), {.placeholderEvery = 2})));
}

void WriteEventTimeSeeds(const QString& folder) {
    // Ordinary times next to edge cases: a leap day with stray blanks, the day the milliseconds
    // are counted from (1899-12-30), a year far before it that gives a negative count, the last
    // second of year 9999, and a month 13 and an hour 24 that no calendar or clock has.
    const char* const texts[] = {"2016-05-12T10:22:33",   "2016-05-12T10:22:33.250Z",
                                 " 2024-02-29 T23:59:59", "1899-12-30T00:00:00",
                                 "0001-01-01T00:00:00",   "9999-12-31T23:59:59",
                                 "2016-13-12T10:22:33",   "2016-05-12T24:00:00"};
    // One counter runs through both loops: the texts become time-1 to time-8 and the trigger times
    // time-9 to time-12, so none overwrites another.
    int n = 0;
    for (const char* text : texts)
        WriteSeed(folder, QString("time-%1.txt").arg(++n), text);
    for (const QDateTime& time : TriggerTimes(4))
        WriteSeed(folder, QString("time-%1.txt").arg(++n),
                  time.toString(Qt::ISODateWithMs).toUtf8());
}

void WriteLanguageSeeds(const QString& folder) {
    // Besides plain translations, the lines hold a comment, "$" inside a text, a "~" at the end, a
    // line without an equals sign, an empty key and a key given twice.
    const QByteArray lines = "# German\n"
                             "Unexpected fileformat! = Unerwartetes Dateiformat!\n"
                             "TFMain.Caption = Quindle\n"
                             "Line one$Line two = Zeile eins$Zeile zwei~\n"
                             "no equals sign here\n"
                             " = empty key\n"
                             "Photo = Foto\n"
                             "Photo = second line with the same key\n";
    WriteSeed(folder, "german.dat", lines);
    WriteSeed(folder, "german-crlf.dat", QByteArray(lines).replace("\n", "\r\n"));
    WriteSeed(folder, "german-utf16le.dat",
              Utf16WithMark(QString::fromUtf8(lines), QStringConverter::Utf16LE));
    // The literal is split after \x9F because the "e" that follows is a hex digit too and would be
    // taken into the escape.
    WriteSeed(folder, "umlauts.dat",
              "Size = Gr\xC3\xB6\xC3\x9F"
              "e\nSpeed = Geschwindigkeit\n");
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void WriteJpegSeeds(const QString& folder) {
    for (const auto& [name, bytes] : ExifDateSamples())
        WriteSeed(folder, name, bytes);
    // Real cameras' EXIF blocks, each also as a TIFF file.
    const QDir cameras(QStringLiteral(QUINDLE_CAMERA_PHOTOS));
    for (const QString& name : cameras.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        const QByteArray photo = FileBytes(cameras.filePath(name));
        WriteSeed(folder, "camera-" + name, photo);
        // The length 6 is given because the literal holds zero bytes, at which a search text
        // without a length would stop.
        const qsizetype exif = photo.indexOf(QByteArray("Exif\0\0", 6));
        // The segment's length stands in the two bytes before "Exif", so they must exist; a photo
        // without the marker gives -1 and is left out here as well.
        if (exif >= 2) {
            // The length is stored high byte first and counts its own two bytes and the six of the
            // marker. Bytes 03 F0 give 1008, so the TIFF structure is the 1000 bytes from exif +
            // 6. Without uchar, bytes from 0x80 up could turn negative.
            const int length = uchar(photo[exif - 2]) << 8 | uchar(photo[exif - 1]);
            WriteSeed(folder, "camera-" + name + ".tif", photo.mid(exif + 6, length - 8));
        }
    }
    // What the date is read from when a run starts from geotagged copies.
    const QTemporaryDir scratch;
    const QString path = scratch.filePath("photo.jpg");
    WriteSampleJpeg(path, QDateTime(QDate(2016, 5, 12), QTime(10, 25, 50)), "45");
    // The copy is read back under the same name, photo.jpg, so it needs a folder apart from the
    // original's. Both folders are deleted when the function returns, after the seed has been
    // read.
    const QTemporaryDir geotagged;
    WriteGeotaggedCopy(path, geotagged.path(), {-33.8567844, 151.2152967, -2.5, 359.9});
    WriteSeed(folder, "geotagged.jpg", FileBytes(geotagged.filePath("photo.jpg")));
}

// The date seeds, and photos that carry a thumbnail, upright and turned.
void WriteThumbnailSeeds(const QString& folder) {
    WriteJpegSeeds(folder);
    const QTemporaryDir scratch;
    const QString path = scratch.filePath("photo.jpg");
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(QColor(40, 120, 40));
    WriteSampleJpeg(path, QDateTime(QDate(2016, 5, 12), QTime(10, 25, 50)));
    // The steps build on one file: the JPEG must exist before the thumbnail is put into it, and
    // the upright seed is saved before the orientation is set.
    WriteExifThumbnail(path, thumbnail);
    WriteSeed(folder, "thumbnail.jpg", FileBytes(path));
    // Orientation 6 means the picture must be turned 90 degrees clockwise to stand upright.
    WriteExifTags(path, {{"Exif.Image.Orientation", "6"}});
    WriteSeed(folder, "thumbnail-turned.jpg", FileBytes(path));
}

} // namespace

int main(int argc, char* argv[]) {
    // Must exist before arguments() is called, which takes the command line from it.
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The program's own name is the first argument, so two means exactly one folder was given.
    if (arguments.size() != 2) {
        std::fputs("Usage: fuzz_make_seeds FOLDER\n", stderr);
        return 2;
    }
    const QDir out(arguments[1]);
    // Each subfolder is named for the fuzzer it feeds. The first failure ends the run with exit
    // code 1 and leaves the seeds written until then in place; wrong usage gives 2.
    try {
        WriteTriggerLogSeeds(out.filePath("fuzz_trigger_log"));
        WriteEventTimeSeeds(out.filePath("fuzz_event_time"));
        WriteDataFlashSeeds(out.filePath("fuzz_dataflash_binary"), DataFlashForm::Binary);
        WriteDataFlashSeeds(out.filePath("fuzz_dataflash_text"), DataFlashForm::Text);
        WriteULogSeeds(out.filePath("fuzz_ulog"));
        WriteDjiMrkSeeds(out.filePath("fuzz_dji_mrk"));
        WriteLanguageSeeds(out.filePath("fuzz_language_file"));
        WriteJpegSeeds(out.filePath("fuzz_exif_read_date"));
        WriteThumbnailSeeds(out.filePath("fuzz_exif_thumbnail"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_make_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
