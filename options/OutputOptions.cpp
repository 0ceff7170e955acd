/*
 * Holds the texts and default file names that go with the output's layout and separator choices.
 * The item lists are matched to the enums by position alone, so a new or moved item needs the same
 * change in its enum.
 */
#include "OutputOptions.h"

QStringList DataFormatItems() {
    return {QStringLiteral("Agisoft"), QStringLiteral("Pix 4D"), QStringLiteral("User defined"),
            QStringLiteral("OpenDroneMap")};
}

QStringList DataSeperatorItems() {
    return {QStringLiteral("Tabulator "), QStringLiteral("Comma"), QStringLiteral("Semicolon"),
            QStringLiteral("Space")};
}

QString DefaultPhotologName(int dataFormat) {
    return dataFormat == OpenDroneMap ? QStringLiteral("geo.txt") : QStringLiteral("photolog.txt");
}

QString PhotologNameForLayout(const QString& current, int dataFormat) {
    // "photolog.txt" becomes "geo.txt" for OpenDroneMap and turns back for any other layout. The
    // comparison is case-sensitive, so "Geo.txt" counts as the user's own.
    const bool aDefault =
        current == DefaultPhotologName(Agisoft) || current == DefaultPhotologName(OpenDroneMap);
    return aDefault ? DefaultPhotologName(dataFormat) : current;
}

QString CaptionSuffix(int dataFormat) {
    switch (dataFormat) {
    case Agisoft:
        return QStringLiteral("(AgiSoft format)");
    case Pix4D:
        return QStringLiteral("(Pix4D format)");
    case UserDefined:
        return QStringLiteral("(User defined format)");
    case OpenDroneMap:
        return QStringLiteral("(OpenDroneMap format)");
    default:
        return {};
    }
}
