/*
 * Builds the photo log's text from the trigger table and encodes it into one byte buffer. Header
 * line and data rows both go through AppendPhotologRow, which puts a text before the switched-on
 * cells, so their columns line up for the same switches and separator. PhotologBytes keeps its
 * buffer from line to line, often longer than the part filled, until Take hands it over.
 */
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
// and comma are ASCII, so no character is split.
void RowTailUtf8(std::string& tail, const TriggerTable& table, int row,
                 const std::vector<bool>& switches, QChar separator) {
    // The switches may be fewer or more than the table's columns; only positions that both have
    // are looked at.
    const int columns = std::min<int>(table.ColCount(), static_cast<int>(switches.size()));
    for (int c = 0; c < columns; ++c) {
        if (!switches[static_cast<size_t>(c)])
            continue;
        tail += static_cast<char>(separator.unicode());
        const size_t cellStart = tail.size();
        tail += table.CellUtf8(c, row);
        // Only the cell just added is changed, so a comma used as separator stays: the cell "1,5"
        // is added as ",1.5".
        std::replace(tail.begin() + static_cast<std::ptrdiff_t>(cellStart), tail.end(), ',', '.');
    }
}

} // namespace

QString RowTail(const TriggerTable& table, int row, const std::vector<bool>& switches,
                int dataSeperator) {
    return PhotologRow(QString(), table, row, switches, dataSeperator);
}

QString PhotologRow(const QString& text, const TriggerTable& table, int row,
                    const std::vector<bool>& switches, int dataSeperator) {
    QString line;
    AppendPhotologRow(line, text, table, row, switches, dataSeperator);
    return line;
}

void AppendPhotologRow(QString& line, const QString& text, const TriggerTable& table, int row,
                       const std::vector<bool>& switches, int dataSeperator) {
    const std::optional<QChar> separator = SeparatorChar(dataSeperator);
    std::string tail;
    // An index outside 0..3 leaves the tail empty, so the line gets the text alone.
    if (separator)
        RowTailUtf8(tail, table, row, switches, *separator);
    const auto tailSize = static_cast<qsizetype>(tail.size());
    // The line grows once at most: the common case of a log in plain ASCII.
    line.reserve(line.size() + text.size() + tailSize);
    line += text;
    // ASCII bytes mean the same in Latin-1 and UTF-8, so the cheaper widening gives the same text.
    if (IsAscii(tail))
        line += QLatin1String(tail.data(), tailSize);
    else
        line += QString::fromUtf8(tail.data(), tailSize);
}

bool WritesAnyColumn(const TriggerTable& table, const std::vector<bool>& switches,
                     int dataSeperator) {
    const int columns = std::min<int>(table.ColCount(), static_cast<int>(switches.size()));
    // The same column limit as in RowTailUtf8: a switch set beyond the table's last column writes
    // nothing and must not count.
    return SeparatorChar(dataSeperator) &&
           std::any_of(switches.begin(), switches.begin() + columns, [](bool on) { return on; });
}

std::optional<const char*> UnwritableNameReason(const QString& name, int dataSeperator) {
    if (std::any_of(name.begin(), name.end(), BreaksARow))
        return "name holds a tab or line break";
    const std::optional<QChar> separator = SeparatorChar(dataSeperator);
    // With index 3 (space) the name "IMG 1.jpg" is refused; with index 1 (comma) it passes.
    if (separator && name.contains(*separator))
        return "name holds the separator";
    return std::nullopt;
}

QString HeaderLine(const TriggerTable& table, const std::vector<bool>& switches,
                   int dataSeperator) {
    // Row 0 of the table supplies the column names; going the way of the data rows, a comma in a
    // column name becomes a dot too.
    return PhotologRow(QStringLiteral("# Filename"), table, 0, switches, dataSeperator);
}

QString PhotologDataRow(const QString& photoPath, const TriggerTable& table, int row,
                        const std::vector<bool>& switches, int dataSeperator) {
    return PhotologRow(FileNameOf(photoPath), table, row, switches, dataSeperator);
}

QStringList PhotologHeaderLines(const TriggerTable& table, const std::vector<bool>& switches,
                                int dataFormat, int dataSeperator) {
    QStringList lines;
    // Returns before switches and separator are used, so neither affects this layout's first line.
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

PhotologBytes::PhotologBytes() : encoder_(QStringConverter::System) {}

void PhotologBytes::AppendLine(QStringView line) {
    static constexpr char16_t kLineEnd[] = u"\r\n";
    // The most the encoder may need for the line and its two line-end characters. appendToBuffer
    // does not check for room itself, so it must be made first.
    const qsizetype most = encoder_.requiredSpace(line.size() + 2);
    if (bytes_.size() - size_ < most)
        // Grown twofold: a photo log of thousands of lines is copied a few times only.
        bytes_.resize(std::max(2 * bytes_.size(), size_ + most));
    // Taken after the resize, which may move the buffer.
    char* const start = bytes_.data() + size_;
    char* end = encoder_.appendToBuffer(start, line);
    end = encoder_.appendToBuffer(end, kLineEnd);
    size_ += end - start;
}

void PhotologBytes::AppendRow(const QString& name, const TriggerTable& table, int row,
                              const std::vector<bool>& switches, int dataSeperator) {
    // The row's text is made in the buffer of the one before.
    row_.truncate(0);
    AppendPhotologRow(row_, name, table, row, switches, dataSeperator);
    AppendLine(row_);
}

QByteArray PhotologBytes::Take() {
    // Cuts off the spare room left by growing, so only the bytes written are handed over. size_
    // goes back to 0 because the next line starts a new buffer.
    bytes_.truncate(size_);
    size_ = 0;
    return std::move(bytes_);
}
