#pragma once

#include <QChar>
#include <QStringList>

// The two choice indexes of the output: the item indexes of the layout and the
// separator combo boxes. -1 means no item chosen.
// OpenDroneMap is its image geolocation file (longitude, latitude and altitude
// after the name, space-separated, under a projection line).
enum DataFormat { Agisoft = 0, Pix4D = 1, UserDefined = 2, OpenDroneMap = 3 };
enum DataSeperator { Tabulator = 0, Comma = 1, Semicolon = 2, Space = 3 };

// Item texts, in index order. "Tabulator " carries a trailing blank.
QStringList DataFormatItems();
QStringList DataSeperatorItems();

// The photo log's name while the user has given none: OpenDroneMap picks up
// its image geolocation file only as geo.txt.
QString DefaultPhotologName(int dataFormat);
// The name after the layout changed to dataFormat: a default name follows the
// layout, a name of the user's own stays.
QString PhotologNameForLayout(const QString& current, int dataFormat);

// The untranslated last line of the create button's caption for a layout;
// empty for an index outside 0..3.
QString CaptionSuffix(int dataFormat);
