/*
 * Turns the command-line arguments into a CliOptions, or into a CliUsageError that carries the
 * first fault found. ParseCliArguments has QCommandLineParser split the arguments by OptionList,
 * then ReadOptions converts the texts and checks how the choices go together. Nothing here opens
 * the log or looks at the photos; whether the values fit them is settled later, in the job.
 * WantsPicture and WantsGeotaggedCopies scan the raw arguments without the parser, so they can be
 * asked before any parsing. The usage texts are written by hand and have to be kept in step with
 * the option list.
 */
#include "CliOptions.h"

#include <QCommandLineParser>

#include <algorithm>
#include <utility>

namespace {

// In the order of the window's lists.
const QStringList kFormatNames{QStringLiteral("agisoft"), QStringLiteral("pix4d"),
                               QStringLiteral("user"), QStringLiteral("odm")};
// A name's position is cast to DataSeperator, so the order must match that enum: "semicolon"
// becomes value 2.
const QStringList kSeparatorNames{QStringLiteral("tab"), QStringLiteral("comma"),
                                  QStringLiteral("semicolon"), QStringLiteral("space")};

// An entry with a value name such as LOG takes a value; one without is a plain switch. The
// descriptions stay empty because CliUsageText holds the help. A new option with a value also
// needs its pair in ReadOptions, or it would be accepted and then ignored.
QList<QCommandLineOption> OptionList() {
    return {
        {QStringLiteral("log"), {}, QStringLiteral("LOG")},
        {QStringLiteral("photo"), {}, QStringLiteral("PHOTO")},
        {QStringLiteral("start"), {}, QStringLiteral("N")},
        {QStringLiteral("camera"), {}, QStringLiteral("N")},
        {QStringLiteral("format"), {}, QStringLiteral("FORMAT")},
        {QStringLiteral("separator"), {}, QStringLiteral("SEPARATOR")},
        {QStringLiteral("columns"), {}, QStringLiteral("NAMES")},
        {QStringLiteral("output"), {}, QStringLiteral("NAME")},
        {QStringLiteral("file-time"), {}},
        {QStringLiteral("lang"), {}, QStringLiteral("CODE")},
        {QStringLiteral("quiet"), {}},
        {QStringLiteral("plot"), {}, QStringLiteral("FILE")},
        {QStringLiteral("geotag"), {}, QStringLiteral("DIR")},
    };
}

// The index of the value in the names, ignoring letter case; -1 when not there.
int ChoiceIndex(const QStringList& names, const QString& value) {
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(value, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The option's value when given exactly once; a repeated option is refused, as
// it is unclear which one was meant.
std::optional<CliUsageError> SingleValue(const QCommandLineParser& parser, const QString& name,
                                         QString& value) {
    const QStringList values = parser.values(name);
    if (values.size() > 1)
        return CliUsageError{QStringLiteral("--%1 is given more than once").arg(name)};
    // An option that is absent leaves the target untouched, so defaults already in CliOptions
    // survive.
    if (!values.isEmpty())
        value = values.first();
    return std::nullopt;
}

std::optional<CliUsageError> ReadColumns(const QString& text, QStringList& columns) {
    // Empty parts are kept by the split, so "a,,b" or a trailing comma is refused below. Trimming
    // serves that test only; the names are stored as typed.
    columns = text.split(QLatin1Char(','));
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].trimmed().isEmpty())
            return CliUsageError{QStringLiteral("--columns holds an empty name")};
        // Names are matched ignoring letter case, so these would name one column twice.
        for (int j = 0; j < i; ++j)
            if (columns[j].compare(columns[i], Qt::CaseInsensitive) == 0)
                return CliUsageError{
                    QStringLiteral("--columns names \"%1\" twice").arg(columns[i])};
    }
    return std::nullopt;
}

// The order of the steps matters: the format must be settled before the default output name and
// the checks on columns and separator, which depend on it.
std::variant<CliOptions, CliUsageError> ReadOptions(const QCommandLineParser& parser) {
    CliOptions options;
    QString start, camera, format, separator, columns;
    // Pairs each option with the string that receives its value. The first entry spells out the
    // pair type, which the others in the braces take over. The texts that need converting go to
    // locals, the rest straight into the options.
    for (auto [name, value] :
         {std::pair<QString, QString*>{QStringLiteral("log"), &options.logPath},
          {QStringLiteral("photo"), &options.photoPath},
          {QStringLiteral("start"), &start},
          {QStringLiteral("camera"), &camera},
          {QStringLiteral("format"), &format},
          {QStringLiteral("separator"), &separator},
          {QStringLiteral("columns"), &columns},
          {QStringLiteral("output"), &options.outputName},
          {QStringLiteral("lang"), &options.language},
          {QStringLiteral("plot"), &options.plotPath},
          {QStringLiteral("geotag"), &options.geotagFolder}})
        if (auto error = SingleValue(parser, name, *value))
            return *error;

    if (options.logPath.isEmpty() || options.photoPath.isEmpty())
        return CliUsageError{QStringLiteral("--log and --photo are required")};
    // Runs before the default name is filled in below, so it relies on outputName not starting out
    // empty in CliOptions; only an --output with an empty value is meant to end here.
    if (options.outputName.isEmpty())
        return CliUsageError{QStringLiteral("--output needs a file name")};
    // An absent option and one given an empty value both leave the path empty; isSet tells them
    // apart, and only the second is an error.
    if (parser.isSet(QStringLiteral("plot")) && options.plotPath.isEmpty())
        return CliUsageError{QStringLiteral("--plot needs a file name")};
    if (parser.isSet(QStringLiteral("geotag")) && options.geotagFolder.isEmpty())
        return CliUsageError{QStringLiteral("--geotag needs a folder")};
    if (!start.isEmpty()) {
        // Counters are whole numbers, as the window's spin box holds them.
        bool ok = false;
        // Fractions such as "12.5" and numbers too large for an int fail here. Whether the counter
        // lies within the log is checked by StartCounter in the job, once the log is read.
        options.startCounter = start.toInt(&ok);
        if (!ok)
            return CliUsageError{
                QStringLiteral("--start needs a whole number, not \"%1\"").arg(start)};
    }
    if (!camera.isEmpty()) {
        bool ok = false;
        options.camera = camera.toInt(&ok);
        // Camera 0 is a valid instance number; only negative ones are refused.
        if (!ok || *options.camera < 0)
            return CliUsageError{
                QStringLiteral("--camera needs a camera number, not \"%1\"").arg(camera)};
    }

    // Naming columns or a separator is what the window calls a user-defined
    // layout, so they choose it unless a preset is named.
    const bool userChoices =
        parser.isSet(QStringLiteral("columns")) || parser.isSet(QStringLiteral("separator"));
    // With --columns a,b and no --format this picks "user"; with neither option it picks
    // "agisoft". The name then passes through the same lookup as a typed one, which needs
    // kFormatNames in the order of DataFormat.
    if (format.isEmpty())
        format = kFormatNames[userChoices ? UserDefined : Agisoft];
    const int formatIndex = ChoiceIndex(kFormatNames, format);
    if (formatIndex < 0)
        return CliUsageError{QStringLiteral("unknown --format \"%1\"").arg(format)};
    options.dataFormat = static_cast<DataFormat>(formatIndex);
    // Asks isSet, not whether the name is empty, so a name the user gave is kept whatever the
    // format.
    if (!parser.isSet(QStringLiteral("output")))
        options.outputName = DefaultPhotologName(options.dataFormat);
    if (options.dataFormat != UserDefined && userChoices)
        return CliUsageError{
            QStringLiteral("--columns and --separator go with --format user only")};
    // Also reached without --format: --separator comma alone selects the user layout, which then
    // lacks its columns.
    if (options.dataFormat == UserDefined && columns.isEmpty())
        return CliUsageError{QStringLiteral("--format user needs --columns")};
    if (!columns.isEmpty())
        if (auto error = ReadColumns(columns, options.columns))
            return *error;

    if (!separator.isEmpty()) {
        const int separatorIndex = ChoiceIndex(kSeparatorNames, separator);
        if (separatorIndex < 0)
            return CliUsageError{QStringLiteral("unknown --separator \"%1\"").arg(separator)};
        options.dataSeperator = static_cast<DataSeperator>(separatorIndex);
    }
    // Switches carry no value, so giving one twice does no harm and SingleValue is not needed.
    options.fileTime = parser.isSet(QStringLiteral("file-time"));
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    return options;
}

// Whether an argument names the option, with one dash or two, its value
// attached or not; a value that looks like it counts too, and costs no more
// than a run of the program that can do everything.
bool NamesOption(const QStringList& arguments, QLatin1String name) {
    return std::any_of(arguments.begin(), arguments.end(), [name](const QString& argument) {
        // For "--plot=a.png" this leaves "plot=a.png", which matches as the name followed by "=";
        // "--plotter" does not match. An argument without a dash loses its first character here,
        // but the test below turns it down anyway.
        const QStringView option = QStringView(argument).mid(argument.startsWith(u"--") ? 2 : 1);
        return argument.startsWith(u'-') &&
               (option == name ||
                (option.startsWith(name) && option.mid(name.size()).startsWith(u'=')));
    });
}

} // namespace

bool WantsPicture(const QStringList& arguments) {
    return NamesOption(arguments, QLatin1String("plot"));
}

bool WantsGeotaggedCopies(const QStringList& arguments) {
    return NamesOption(arguments, QLatin1String("geotag"));
}

// Expects the arguments without the program name. --help and --version are not in OptionList, so
// the parser refuses them as unknown; a caller offering them must look for them first.
std::variant<CliOptions, CliUsageError> ParseCliArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    // Makes -log mean --log instead of the three short options l, o and g; NamesOption accepts a
    // single dash to match.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(OptionList());
    // The parser expects the program name first.
    if (!parser.parse(QStringList{QStringLiteral("quindle-cli")} + arguments))
        return CliUsageError{parser.errorText()};
    // No option-less arguments exist, so an unquoted path with a blank is caught: --log my
    // flight.bin stops at "flight.bin".
    if (!parser.positionalArguments().isEmpty())
        return CliUsageError{
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first())};
    return ReadOptions(parser);
}

QString CliSynopsis() {
    return QStringLiteral(
        "Usage: quindle-cli --log LOG --photo PHOTO [--start N] [--camera N]\n"
        "                   [--format agisoft|pix4d|user|odm]\n"
        "                   [--separator tab|comma|semicolon|space]\n"
        "                   [--columns NAME,NAME,...] [--output NAME] [--file-time]\n"
        "                   [--lang CODE] [--quiet] [--plot FILE.png] [--geotag DIR]\n"
        "       quindle-cli --help | --version\n");
}

QString CliUsageText() {
    // The exit statuses repeat the values of CliExitStatus, and the picture size repeats the one
    // DrawMatching renders; change them together.
    return CliSynopsis() +
           QStringLiteral(
               "Pairs the photos in PHOTO's folder with the trigger events of LOG, PHOTO being\n"
               "the photo taken at event N (default: the first event), and writes the photo\n"
               "log NAME (default photolog.txt, geo.txt with --format odm) into that folder.\n"
               "LOG is a trigger log, an ArduPilot DataFlash log (.bin or text .log), a PX4\n"
               "ULog (.ulg) or a DJI timestamp file (.MRK), told apart by their content.\n"
               "  --camera     the camera (instance number) whose events to use, in a log\n"
               "               that records several\n"
               "  --format     layout of the photo log; default agisoft; odm: OpenDroneMap's\n"
               "               image geolocation file, which it reads as geo.txt\n"
               "  --output     a plain file name, neither a photo's nor the log's; an\n"
               "               existing folder or symbolic link of that name is refused\n"
               "  --columns    with --format user: the written columns, in this order\n"
               "  --separator  with --format user: between fields; default tab\n"
               "  --file-time  use the photos' file times even when EXIF times can be read\n"
               "  --lang       language of the messages, as in Language_CODE.dat beside\n"
               "               the program or, when its folder is not writable, in\n"
               "               ~/.local/share/Quindle/Quindle; without that file, English\n"
               "  --quiet      no report on standard output\n"
               "  --plot       also draw how photos met triggers into FILE.png (1600x1000)\n"
               "  --geotag     also write a copy of every paired photo into DIR (made when\n"
               "               missing, not the photo folder) with its event's position,\n"
               "               altitude and heading in the EXIF GPS tags\n"
               "Exit status: 0 written, 1 bad input, 2 usage error, 130 interrupted.\n");
}
