#include "OutputOptions.h"

QStringList DataFormatItems() {
    return {QStringLiteral("Agisoft"), QStringLiteral("Pix 4D"), QStringLiteral("User defined")};
}

QStringList DataSeperatorItems() {
    return {QStringLiteral("Tabulator "), QStringLiteral("Comma"), QStringLiteral("Semicolon")};
}

QString CaptionSuffix(int dataFormat) {
    switch (dataFormat) {
    case Agisoft:
        return QStringLiteral("(AgiSoft format)");
    case Pix4D:
        return QStringLiteral("(Pix4D format)");
    case UserDefined:
        return QStringLiteral("(User defined format)");
    default:
        return {};
    }
}
