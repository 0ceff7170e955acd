#pragma once

#include <QWidget>

#include <functional>

class PhotoPreviewLoader;
class QFileDialog;
class QLabel;
struct PhotoPreview;

// The photo dialog's preview of the highlighted photo: its picture and the time
// the output run would take for it.
class PhotoPreviewPanel : public QWidget {
    Q_OBJECT
public:
    using TextLookup = std::function<QString(const QString&)>;
    PhotoPreviewPanel(TextLookup lookup, QWidget* parent);

    // The entry the dialog would open; a folder, or none, empties the panel.
    void ShowEntry(const QString& path);

signals:
    // A preview is on show (tests wait for it).
    void Shown();

private:
    void ShowPreview(const PhotoPreview& preview);
    QString TimeText(const PhotoPreview& preview) const;
    QString Text(const char* english) const;

    TextLookup lookup_;
    QString entry_;
    QLabel* picture_;
    QLabel* name_;
    QLabel* time_;
    PhotoPreviewLoader* loader_;
};

// Puts a preview panel beside the dialog's file list and has it follow the
// highlighted entry; null when the dialog has no file list of Qt's own.
PhotoPreviewPanel* AddPhotoPreview(QFileDialog& dialog, PhotoPreviewPanel::TextLookup lookup);
