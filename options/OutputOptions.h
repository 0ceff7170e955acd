#pragma once

#include <QChar>
#include <QStringList>

// The two choice indexes of the output: the item indexes of the layout and the
// separator combo boxes. -1 means no item chosen.
enum DataFormat { Agisoft = 0, Pix4D = 1, UserDefined = 2 };
enum DataSeperator { Tabulator = 0, Comma = 1, Semicolon = 2 };

// Item texts, in index order. "Tabulator " carries a trailing blank.
QStringList DataFormatItems();
QStringList DataSeperatorItems();

// The untranslated last line of the create button's caption for a layout;
// empty for an index outside 0..2.
QString CaptionSuffix(int dataFormat);
