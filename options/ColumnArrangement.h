#pragma once

#include "OutputOptions.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TriggerTable;

// Sets the switch of one column position. Positions that have no switch are the
// setter's to skip.
using SetColumnSwitch = std::function<void(int position, bool on)>;

// The names the presets put at positions 0, 1, 2, ... in the order of exchange.
const QStringList& PresetColumnNames();

// The names a header must hold before the layout is applied, in the order they
// are looked for: OpenDroneMap needs the position only, every other layout the
// five of the Agisoft preset.
const QStringList& RequiredColumnNames(int dataFormat);

// True when every name the layout requires is in the header, ignoring letter case.
bool HasRequiredColumns(const TriggerTable& table, int dataFormat);

// The untranslated warning shown instead of applying the layout to a header that
// lacks a required name.
QString HeaderWarningText(int dataFormat);

// Exchanges the first column whose header is the name (ignoring letter case)
// with the column at the position, cells and widths alike; nothing when the name
// is not found or already there. Switches are not the table's and stay put.
void SwapColumnInto(TriggerTable& table, const QString& name, int position);

// Lays a preset (Agisoft, Pix4D or OpenDroneMap) over the table: every switch
// off, the named columns exchanged into their places, the preset's columns
// switched on. Returns the preset's separator index.
int ApplyPreset(TriggerTable& table, DataFormat preset, const SetColumnSwitch& setSwitch);

// One position of the stored user arrangement.
struct StoredColumn {
    QString name;
    bool enabled = false;
};

// Puts the stored arrangement back, position by position from the left: the
// column of the stored name (when one is stored) is exchanged into the position,
// and the position's switch gets the stored state. Positions past the stored
// ones keep their column and switch.
void RestoreUserFormat(TriggerTable& table, const std::vector<StoredColumn>& stored,
                       const SetColumnSwitch& setSwitch);

// The switch states after a column was dragged from one position to another, so
// that every column keeps its state: the state at from goes to to, and those
// between shift one place toward from.
std::vector<bool> MovedSwitchStates(std::vector<bool> states, int from, int to);
