#pragma once

#include "TriggerTable.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include <optional>
#include <vector>

// The photo log's lines. Layout and separator are the item indexes of the two
// choice boxes (DataFormat, DataSeperator); switches[c] tells whether column
// position c is written.

// The character written between fields (tab, comma, semicolon, space); none for
// an index outside 0..3.
std::optional<QChar> SeparatorChar(int dataSeperator);

// "# QZ Photolog (... format)" for layouts 0..2; nothing for any other index.
// (Layout 3 has a line of its own instead, see PhotologHeaderLines.)
std::optional<QString> LayoutCommentLine(int dataFormat);

// For each switched-on column, left to right: the separator and the cell, with
// every "," turned into "."; a column adds nothing when no separator is chosen.
QString RowTail(const TriggerTable& table, int row, const std::vector<bool>& switches,
                int dataSeperator);
// The text followed by the row tail.
QString PhotologRow(const QString& text, const TriggerTable& table, int row,
                    const std::vector<bool>& switches, int dataSeperator);
// The same appended to a line.
void AppendPhotologRow(QString& line, const QString& text, const TriggerTable& table, int row,
                       const std::vector<bool>& switches, int dataSeperator);

// Whether a row tail holds anything: a column switched on and a separator chosen.
bool WritesAnyColumn(const TriggerTable& table, const std::vector<bool>& switches,
                     int dataSeperator);

// A tab, CR or LF: in a name, each would split or shift its row.
inline bool BreaksARow(QChar c) {
    return c == u'\t' || c == u'\r' || c == u'\n';
}

// Why a photo's name cannot begin a row of the photo log, as an English key:
// a tab, CR or LF would split or shift the row, the separator would shift its
// columns. Nothing when it can.
std::optional<const char*> UnwritableNameReason(const QString& name, int dataSeperator);

// "# Filename" followed by the row tail of the names.
QString HeaderLine(const TriggerTable& table, const std::vector<bool>& switches, int dataSeperator);

// One photo's line: its file name without the folder, then the row tail of the
// event row it was paired with.
QString PhotologDataRow(const QString& photoPath, const TriggerTable& table, int row,
                        const std::vector<bool>& switches, int dataSeperator);

// Layout 3 is OpenDroneMap's image geolocation file: its first line names the
// projection of the positions (longitude and latitude on WGS 84), and the data
// rows follow with neither comment nor header line.
constexpr int kGeolocationLayout = 3;
inline const QString kGeolocationProjection = QStringLiteral("EPSG:4326");

// The file's first lines: the layout comment line (when there is one) and the
// header line; the projection line alone for the geolocation file.
QStringList PhotologHeaderLines(const TriggerTable& table, const std::vector<bool>& switches,
                                int dataFormat, int dataSeperator);

// Where the file goes: the photo's folder (up to and including its last path
// separator) followed by the output name as it stands.
QString PhotologFilePath(const QString& photoPath, const QString& outputName);

// The file's bytes: the system code page, no byte-order mark, CR LF after every
// line, the last one included. Put together a line at a time, without a string
// for every line: a photo log has thousands.
class PhotologBytes {
public:
    PhotologBytes();
    void AppendLine(QStringView line);
    // A photo's row: its name, then the row tail of the event row it was paired with.
    void AppendRow(const QString& name, const TriggerTable& table, int row,
                   const std::vector<bool>& switches, int dataSeperator);
    // The bytes so far; this starts again empty.
    QByteArray Take();

private:
    QStringEncoder encoder_;
    QByteArray bytes_;
    qsizetype size_ = 0;
    QString row_;
};
