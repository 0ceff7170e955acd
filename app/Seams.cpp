#include "Seams.h"

#include "Components.h"

#include <QApplication>
#include <QFileDialog>

#include <exception>
#include <memory>

namespace {

MessageBoxHandler& MessageBoxSeam() {
    static MessageBoxHandler handler;
    return handler;
}

FileDialogHandler& FileDialogSeam() {
    static FileDialogHandler handler;
    return handler;
}

} // namespace

void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption,
                    QMessageBox::Icon icon) {
    const MessageBoxRequest request{owner, text, caption, icon};
    if (MessageBoxSeam()) {
        MessageBoxSeam()(request);
        return;
    }
    QMessageBox box(icon, caption.isEmpty() ? QApplication::applicationName() : caption, text,
                    QMessageBox::Ok, owner);
    box.exec();
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxSeam() = std::move(handler);
}

void SetFileDialogHandler(FileDialogHandler handler) {
    FileDialogSeam() = std::move(handler);
}

QString RunFileDialog(QWidget* owner, TOpenDialog& dialog) {
    if (FileDialogSeam())
        return FileDialogSeam()(owner, dialog);
    const std::unique_ptr<QFileDialog> shown = dialog.CreateQtDialog(owner);
    const bool chosen = shown->exec() == QDialog::Accepted;
    // A maximised dialog comes back at the size it had before.
    dialog.Size = shown->isMaximized() ? shown->normalGeometry().size() : shown->size();
    return chosen ? shown->selectedFiles().value(0) : QString();
}

void RunGuarded(QWidget* owner, const std::function<void()>& body) {
    QString message;
    try {
        body();
        return;
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message.clear();
    }
    ShowMessageBox(owner, message, QApplication::applicationName(), QMessageBox::Critical);
}
