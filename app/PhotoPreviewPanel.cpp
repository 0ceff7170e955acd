#include "PhotoPreviewPanel.h"

#include "DateTimeValue.h"
#include "PhotoPaths.h"
#include "PhotoPreview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// About a third of a detail row's width beside the list, at 4:3 like most photos.
constexpr QSize kPictureBox(256, 192);

} // namespace

PhotoPreviewPanel::PhotoPreviewPanel(TextLookup lookup, QWidget* parent)
    : QWidget(parent), lookup_(std::move(lookup)), picture_(new QLabel(this)),
      name_(new QLabel(this)), time_(new QLabel(this)) {
    setObjectName(QStringLiteral("PhotoPreview"));
    picture_->setObjectName(QStringLiteral("PreviewPicture"));
    name_->setObjectName(QStringLiteral("PreviewName"));
    time_->setObjectName(QStringLiteral("PreviewTime"));
    picture_->setFixedSize(kPictureBox);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFrameShape(QFrame::StyledPanel);
    for (QLabel* label : {name_, time_}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setMaximumWidth(kPictureBox.width());
    }
    QFont bold = time_->font();
    bold.setBold(true);
    time_->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture_);
    layout->addWidget(name_);
    layout->addWidget(time_);
    layout->addStretch(1);

    // Pictures come at the screen's own resolution.
    const qreal ratio = devicePixelRatioF();
    loader_ = new PhotoPreviewLoader(kPictureBox * ratio, this);
    connect(loader_, &PhotoPreviewLoader::Ready, this, &PhotoPreviewPanel::ShowPreview);
}

void PhotoPreviewPanel::ShowEntry(const QString& path) {
    // A click tells the same entry several times over (selection, current
    // entry, the name field); the preview on its way stays.
    if (path == entry_)
        return;
    entry_ = path;
    // What was shown belongs to another photo: the time must never seem to be
    // this one's.
    picture_->clear();
    time_->clear();
    const bool isFile = !path.isEmpty() && QFileInfo(path).isFile();
    name_->setText(isFile ? FileNameOf(path) : QString());
    if (isFile)
        loader_->Request(path);
    else
        loader_->Cancel();
}

void PhotoPreviewPanel::ShowPreview(const PhotoPreview& preview) {
    if (preview.picture.isNull()) {
        picture_->setText(Text("No preview"));
    } else {
        QPixmap pixmap = QPixmap::fromImage(preview.picture);
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        picture_->setPixmap(pixmap);
    }
    time_->setText(TimeText(preview));
    emit Shown();
}

QString PhotoPreviewPanel::TimeText(const PhotoPreview& preview) const {
    switch (preview.timeSource) {
    case PhotoPreview::Time::ExifDate:
        return Text("EXIF date:") + QLatin1Char(' ') + DateTimeDisplay(preview.time);
    case PhotoPreview::Time::NoExifDate:
        return Text("No EXIF date");
    case PhotoPreview::Time::FileTime:
        return Text("File time:") + QLatin1Char(' ') + DateTimeDisplay(preview.time);
    case PhotoPreview::Time::None:
        break;
    }
    return {};
}

QString PhotoPreviewPanel::Text(const char* english) const {
    const QString text = QString::fromUtf8(english);
    return lookup_ ? lookup_(text) : text;
}

namespace {

// The file the dialog would open; none once the dialog is being taken down
// (its list and name field go last and may still signal).
QString ChosenFile(QObject* dialog) {
    const auto* fileDialog = qobject_cast<const QFileDialog*>(dialog);
    const QStringList chosen = fileDialog ? fileDialog->selectedFiles() : QStringList();
    return chosen.isEmpty() ? QString() : chosen.first();
}

// The preview follows the file the dialog would open however it became that
// one: a click or the arrow keys move the list's selection; a typed or
// completed name selects its entry, or stands alone in the name field.
void FollowChosenFile(QFileDialog& dialog, PhotoPreviewPanel& panel) {
    const auto follow = [dialog = static_cast<QObject*>(&dialog), &panel] {
        panel.ShowEntry(ChosenFile(dialog));
    };
    QObject::connect(&dialog, &QFileDialog::currentChanged, &panel, follow);
    if (auto* list = dialog.findChild<QListView*>(QStringLiteral("listView")))
        QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, &panel,
                         follow);
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        QObject::connect(name, &QLineEdit::textChanged, &panel, follow);
}

} // namespace

PhotoPreviewPanel* AddPhotoPreview(QFileDialog& dialog, PhotoPreviewPanel::TextLookup lookup) {
    // Qt's own dialog holds its sidebar and its file list in one splitter; the
    // preview joins them there, and the user can widen it.
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (splitter == nullptr)
        return nullptr;
    auto* panel = new PhotoPreviewPanel(std::move(lookup), splitter);
    splitter->addWidget(panel);
    splitter->setStretchFactor(splitter->indexOf(panel), 0);
    FollowChosenFile(dialog, *panel);
    return panel;
}
