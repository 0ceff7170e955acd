#include "Seams.h"

#include "Components.h"
#include "PhotoPaths.h"

#include <QApplication>
#include <QFileDialog>

#include <exception>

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

void SetMessageBoxHandler(MessageBoxHandler handler) { MessageBoxSeam() = std::move(handler); }

void SetFileDialogHandler(FileDialogHandler handler) { FileDialogSeam() = std::move(handler); }

QString RunFileDialog(QWidget* owner, const TOpenDialog& dialog) {
    if (FileDialogSeam())
        return FileDialogSeam()(owner, dialog);
    return QFileDialog::getOpenFileName(owner, dialog.Title(),
                                        FromNativeSeparators(dialog.InitialDir),
                                        ToQtFileFilter(dialog.Filter()));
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
