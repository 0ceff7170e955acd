// The main window's settings between runs: what the form storage keeps of the
// components, and the close that stores the user arrangement and saves.

#include "UMain.h"

#include "OutputOptions.h"
#include "PhotoPaths.h"
#include "Seams.h"
#include "TriggerTable.h"

#include <QCloseEvent>

#include <algorithm>

namespace {

// Kept as shown, with the platform's separators, whatever an earlier version stored.
TJvFormStorage::PropertyAccess InitialDirOf(TOpenDialog* dialog) {
    return {[dialog] { return QVariant(dialog->InitialDir); },
            [dialog](const QVariant& folder) {
                dialog->InitialDir = ToNativeSeparators(folder.toString());
            }};
}

// Setting the item from code runs no change handler. An index that names no item
// is not applied.
TJvFormStorage::PropertyAccess ItemIndexOf(QComboBox* box) {
    return {[box] { return QVariant(box->currentIndex()); },
            [box](const QVariant& index) {
                const int item = index.toInt();
                if (item >= -1 && item < box->count())
                    box->setCurrentIndex(item);
            }};
}

// A size that is no size is not applied; one too large for the screen is cut to
// it when the dialog opens.
TJvFormStorage::PropertyAccess SizeSideOf(TOpenDialog* dialog, Qt::Orientation side) {
    return {[dialog, side] {
                return QVariant(side == Qt::Horizontal ? dialog->Size.width()
                                                       : dialog->Size.height());
            },
            [dialog, side](const QVariant& stored) {
                const int length = stored.toInt();
                if (length <= 0)
                    return;
                if (side == Qt::Horizontal)
                    dialog->Size.setWidth(length);
                else
                    dialog->Size.setHeight(length);
            }};
}

void AddStoredSize(TJvFormStorage* storage, TOpenDialog* dialog) {
    using Kind = TJvFormStorage::Kind;
    storage->AddStoredProperty(dialog->objectName() + QStringLiteral(".Width"), Kind::Integer,
                               SizeSideOf(dialog, Qt::Horizontal));
    storage->AddStoredProperty(dialog->objectName() + QStringLiteral(".Height"), Kind::Integer,
                               SizeSideOf(dialog, Qt::Vertical));
}

} // namespace

void TFMain::CreateStoredProperties() {
    using Kind = TJvFormStorage::Kind;
    JvFormStorage1->AddStoredProperty(QStringLiteral("OpenDialog.InitialDir"), Kind::Text,
                                      InitialDirOf(OpenDialog));
    JvFormStorage1->AddStoredProperty(QStringLiteral("OpenPictureDialog.InitialDir"), Kind::Text,
                                      InitialDirOf(OpenPictureDialog));
    JvFormStorage1->AddStoredProperty(QStringLiteral("CBSeperator.ItemIndex"), Kind::Integer,
                                      ItemIndexOf(CBSeperator));
    JvFormStorage1->AddStoredProperty(QStringLiteral("CBDataFormat.ItemIndex"), Kind::Integer,
                                      ItemIndexOf(CBDataFormat));
    JvFormStorage1->AddStoredProperty(
        QStringLiteral("CBGeotag.Checked"), Kind::Truth,
        {[this] { return QVariant(CBGeotag->isChecked()); },
         [this](const QVariant& checked) { CBGeotag->setChecked(checked.toBool()); }});
    JvFormStorage1->AddStoredProperty(
        QStringLiteral("EGeotagFolder.Text"), Kind::Text,
        {[this] { return QVariant(EGeotagFolder->text()); },
         [this](const QVariant& folder) { EGeotagFolder->setText(folder.toString()); }});
    // Beyond the layout's settings: the sizes the user gives the two dialogs.
    AddStoredSize(JvFormStorage1, OpenDialog);
    AddStoredSize(JvFormStorage1, OpenPictureDialog);
}

void TFMain::FormCloseQuery(QObject* /*sender*/, bool& /*canClose*/) {
    if (CBDataFormat->currentIndex() != UserDefined)
        return;
    if (!TabSelectPhoto->TabVisible())
        return;
    // Only the first columns have stored values to hold them.
    const int columns = std::min(table_->ColCount(), kStoredColumns);
    const std::vector<bool> states = SwitchStates(ColumnCheckBoxes, columns);
    for (int c = 0; c < columns; ++c) {
        JvFormStorage1->SetStoredValue(2 * c, table_->Cell(c, 0));
        JvFormStorage1->SetStoredValue(2 * c + 1, bool(states[static_cast<size_t>(c)]));
    }
}

void TFMain::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    RunGuarded(this, [this, &canClose] { FormCloseQuery(this, canClose); });
    if (!canClose) {
        event->ignore();
        return;
    }
    // A save that fails is shown; the window closes all the same.
    RunGuarded(this, [this] { JvFormStorage1->SaveFormPlacement(); });
    QWidget::closeEvent(event);
}
