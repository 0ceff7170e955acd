#include "OutputOptions.h"

QStringList DataFormatItems() {
    return {QStringLiteral("Agisoft"), QStringLiteral("Pix 4D"), QStringLiteral("User defined")};
}

QStringList DataSeperatorItems() {
    return {QStringLiteral("Tabulator "), QStringLiteral("Comma"), QStringLiteral("Semicolon")};
}
