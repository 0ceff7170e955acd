// The output options of the main window: layouts, switches, column moves and the
// preview lines.

#include "UMain.h"

#include "ColumnArrangement.h"
#include "GridCellDelegate.h"
#include "Multilang.h"
#include "OutputOptions.h"
#include "PhotologFormat.h"
#include "Seams.h"
#include "StartEvent.h"
#include "TriggerTable.h"

#include <QHeaderView>
#include <QScopedValueRollback>

namespace {

// Both preview lines start with this fixed name, whichever photo is chosen.
const QString kPreviewFileName = QStringLiteral("IMG_0001.JPG");

} // namespace

void TFMain::BindColumnSwitch(QCheckBox* box) {
    // A state set from code runs the handler as a click does.
    connect(box, &QCheckBox::toggled, this, Guarded(this, &TFMain::ColumnCheckBoxClick));
}

// A position without a slot or a box is ignored. A real change of state emits toggled and so runs
// ColumnCheckBoxClick, which turns the layout into UserDefined unless Updating is set.
void TFMain::SetColumnSwitch(int position, bool on) {
    if (position < 0 || position >= kColumnSwitchSlots)
        return;
    if (QCheckBox* box = ColumnCheckBoxes[static_cast<size_t>(position)])
        box->setChecked(on);
}

std::vector<bool> TFMain::ColumnSwitchStates() const {
    return SwitchStates(ColumnCheckBoxes, table_->ColCount());
}

void TFMain::SwapColumnInto(const QString& name, int position) {
    ::SwapColumnInto(*table_, name, position);
}

void TFMain::ApplyDataFormat() {
    // When this check fails, the table, switches, separator, output name and button caption stay
    // as they were.
    if (!HasRequiredColumns(*table_, CBDataFormat->currentIndex())) {
        ShowMessageBox(this, HeaderWarningText(CBDataFormat->currentIndex()));
        return;
    }
    // Has to precede the preset: each switch it flips runs ColumnCheckBoxClick, which would
    // otherwise select UserDefined and apply that layout in the middle of this one. The rollback
    // puts back the earlier value, so nested calls keep the flag set.
    const QScopedValueRollback<unsigned char> updating(Updating, 1);
    QString caption =
        MultiLang->GetText(QStringLiteral("Create Output file...")) + QStringLiteral("\r\n\r\n");
    const int chosen = CBDataFormat->currentIndex();
    // Any other index, including -1 for no selection, becomes Agisoft, so the cast below gets a
    // known layout.
    if (chosen != Pix4D && chosen != UserDefined && chosen != OpenDroneMap)
        CBDataFormat->setCurrentIndex(Agisoft);
    const auto format = static_cast<DataFormat>(CBDataFormat->currentIndex());
    EOutputName->setText(PhotologNameForLayout(EOutputName->text(), format));
    // UserDefined has no preset: columns, switches and separator stay as the user left them.
    if (format != UserDefined) {
        const int separator = ApplyPreset(
            *table_, format, [this](int position, bool on) { SetColumnSwitch(position, on); });
        CBSeperator->setCurrentIndex(separator);
    }
    BCreateOutputFile->setText(caption + CaptionSuffix(format));
}

void TFMain::RestoreUserFormat() {
    std::vector<StoredColumn> stored;
    // Each column takes two neighbouring stored entries, text then truth value: k = 3 reads
    // entries 6 and 7, and the last column, k = 9, reads 18 and 19.
    for (int k = 0; k < kStoredColumns; ++k)
        stored.push_back(
            {JvFormStorage1->StoredText(2 * k), JvFormStorage1->StoredTruth(2 * k + 1)});
    ::RestoreUserFormat(*table_, stored,
                        [this](int position, bool on) { SetColumnSwitch(position, on); });
}

void TFMain::CBDataFormatChange() {
    if (!Updating) {
        if (CBDataFormat->currentIndex() == UserDefined)
            RestoreUserFormat();
        ApplyDataFormat();
    }
    TabOutputOptionsShow();
}

void TFMain::CBSeperatorChange() {
    if (!Updating)
        CBDataFormat->setCurrentIndex(UserDefined);
    TabOutputOptionsShow();
}

QString TFMain::BuildPreviewRow(int row) {
    // While that page is hidden the preview shows the file name alone.
    if (!TabCreateOutput->TabVisible())
        return {};
    return RowTail(*table_, row, ColumnSwitchStates(), CBSeperator->currentIndex());
}

void TFMain::RefreshPreview(TLabel* preview) {
    // A counter that names no event shows the layout with empty fields.
    constexpr int kNoEvent = -1;
    preview->SetCaption(
        kPreviewFileName +
        BuildPreviewRow(StartEventRow(*table_, EFirstPosition->value()).value_or(kNoEvent)));
}

void TFMain::TabCreateOutputShow() {
    RefreshPreview(LPreview1);
    ShowDefaultGeotagFolder();
}

void TFMain::TabOutputOptionsShow() {
    RefreshPreview(LPreview2);
}

void TFMain::ColumnCheckBoxClick() {
    if (!Updating) {
        // Selected first because ApplyDataFormat reads the layout from the combo box; with
        // UserDefined it runs no preset that would undo the click.
        CBDataFormat->setCurrentIndex(UserDefined);
        ApplyDataFormat();
    }
    Grid->viewport()->update();
    TabOutputOptionsShow();
}

void TFMain::GridColumnMoved(int from, int to) {
    // All new states are worked out before the first box changes, so the loop never reads a switch
    // it has already overwritten.
    const std::vector<bool> states = MovedSwitchStates(ColumnSwitchStates(), from, to);
    for (size_t c = 0; c < states.size(); ++c)
        SetColumnSwitch(static_cast<int>(c), states[c]);
    LayOutColumnSwitches(ColumnCheckBoxes, Grid->ColWidths());
    CBDataFormat->setCurrentIndex(UserDefined);
    ApplyDataFormat();
    TabOutputOptionsShow();
}

void TFMain::EFirstPositionChange() {
    // Both pages' previews: "Use counter N" changes the counter on the page
    // that creates the photo log.
    RefreshPreview(LPreview1);
    TabOutputOptionsShow();
    // The cell delegate reads the start counter while painting, so the visible cells need a
    // repaint.
    Grid->viewport()->update();
}

void TFMain::BindGridDrawCell() {
    // Both lambdas read the widgets at each call, so the delegate needs no notice of a change,
    // only a repaint. Columns beyond the switch slots, or without a box, count as switched off.
    auto switchedOn = [](int column) {
        if (column < 0 || column >= kColumnSwitchSlots)
            return false;
        const QCheckBox* box = ColumnCheckBoxes[static_cast<size_t>(column)];
        return box != nullptr && box->isChecked();
    };
    auto startValue = [this] { return EFirstPosition->value(); };
    Grid->setItemDelegate(new GridCellDelegate(table_, switchedOn, startValue, Grid));
}
