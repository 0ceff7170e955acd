#include "PhotologFormat.h"

#include "PhotoPaths.h"
#include "TextDecoding.h"

#include <QStringEncoder>

#include <algorithm>
#include <string>

std::optional<QChar> SeparatorChar(int dataSeperator) {
    switch (dataSeperator) {
    case 0:
        return QChar(u'\t');
    case 1:
        return QChar(u',');
    case 2:
        return QChar(u';');
    case 3:
        return QChar(u' ');
    default:
        return std::nullopt;
    }
}

std::optional<QString> LayoutCommentLine(int dataFormat) {
    switch (dataFormat) {
    case 0:
        return QStringLiteral("# QZ Photolog (Agisoft format)");
    case 1:
        return QStringLiteral("# QZ Photolog (Pix4D format)");
    case 2:
        return QStringLiteral("# QZ Photolog (User format)");
    default:
        return std::nullopt;
    }
}

namespace {

// The tail in the table's own UTF-8: put together there and decoded once, a
// photo log of thousands of rows is written in a few milliseconds. Separator
// and comma are ASCII, so no character is split. Valid until the next call.
std::string_view RowTailUtf8(const TriggerTable& table, int row, const std::vector<bool>& switches,
                             QChar separator) {
    thread_local std::string tail;
    tail.clear();
    const int columns = std::min<int>(table.ColCount(), static_cast<int>(switches.size()));
    for (int c = 0; c < columns; ++c) {
        if (!switches[static_cast<size_t>(c)])
            continue;
        tail += static_cast<char>(separator.unicode());
        const size_t cellStart = tail.size();
        tail += table.CellUtf8(c, row);
        std::replace(tail.begin() + static_cast<std::ptrdiff_t>(cellStart), tail.end(), ',', '.');
    }
    return tail;
}

} // namespace

QString RowTail(const TriggerTable& table, int row, const std::vector<bool>& switches,
                int dataSeperator) {
    return PhotologRow(QString(), table, row, switches, dataSeperator);
}

QString PhotologRow(const QString& text, const TriggerTable& table, int row,
                    const std::vector<bool>& switches, int dataSeperator) {
    const std::optional<QChar> separator = SeparatorChar(dataSeperator);
    if (!separator)
        return text;
    const std::string_view tail = RowTailUtf8(table, row, switches, *separator);
    const auto tailSize = static_cast<qsizetype>(tail.size());
    if (!IsAscii(tail))
        return text + QString::fromUtf8(tail.data(), tailSize);
    // One allocation for the row: the common case of a log in plain ASCII.
    QString line;
    line.reserve(text.size() + tailSize);
    line += text;
    line += QLatin1String(tail.data(), tailSize);
    return line;
}

bool WritesAnyColumn(const TriggerTable& table, const std::vector<bool>& switches,
                     int dataSeperator) {
    const int columns = std::min<int>(table.ColCount(), static_cast<int>(switches.size()));
    return SeparatorChar(dataSeperator) &&
           std::any_of(switches.begin(), switches.begin() + columns, [](bool on) { return on; });
}

std::optional<const char*> UnwritableNameReason(const QString& name, int dataSeperator) {
    if (std::any_of(name.begin(), name.end(), BreaksARow))
        return "name holds a tab or line break";
    const std::optional<QChar> separator = SeparatorChar(dataSeperator);
    if (separator && name.contains(*separator))
        return "name holds the separator";
    return std::nullopt;
}

QString HeaderLine(const TriggerTable& table, const std::vector<bool>& switches,
                   int dataSeperator) {
    return PhotologRow(QStringLiteral("# Filename"), table, 0, switches, dataSeperator);
}

QString PhotologDataRow(const QString& photoPath, const TriggerTable& table, int row,
                        const std::vector<bool>& switches, int dataSeperator) {
    return PhotologRow(FileNameOf(photoPath), table, row, switches, dataSeperator);
}

QStringList PhotologHeaderLines(const TriggerTable& table, const std::vector<bool>& switches,
                                int dataFormat, int dataSeperator) {
    QStringList lines;
    if (dataFormat == kGeolocationLayout)
        return {kGeolocationProjection};
    if (const auto comment = LayoutCommentLine(dataFormat))
        lines << *comment;
    lines << HeaderLine(table, switches, dataSeperator);
    return lines;
}

QString PhotologFilePath(const QString& photoPath, const QString& outputName) {
    return FolderOf(photoPath) + outputName;
}

QByteArray PhotologFileBytes(const QStringList& lines) {
    // Encoded line by line into one buffer, without the whole text as a string
    // first: a photo log of thousands of lines is written in one piece.
    static constexpr char16_t kLineEnd[] = u"\r\n";
    qsizetype characters = 0;
    for (const QString& line : lines)
        characters += line.size() + 2;
    QStringEncoder encoder(QStringConverter::System);
    QByteArray bytes(encoder.requiredSpace(characters), Qt::Uninitialized);
    char* end = bytes.data();
    for (const QString& line : lines) {
        end = encoder.appendToBuffer(end, line);
        end = encoder.appendToBuffer(end, kLineEnd);
    }
    bytes.truncate(end - bytes.constData());
    return bytes;
}
