/*
 * Puts each modal dialog behind a replaceable handler: the functions that show a dialog first look
 * at a function-local static and call the handler stored there, and without one they build and run
 * the real Qt dialog. The setters overwrite the same statics, so a handler stays in force for the
 * whole process until it is replaced. RunGuarded reports errors through ShowMessageBox and so
 * takes the same way out.
 */
#include "Seams.h"

#include "Components.h"

#include <QApplication>
#include <QFileDialog>

#include <QPushButton>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace {

MessageBoxHandler& MessageBoxSeam() {
    static MessageBoxHandler handler;
    return handler;
}

ChoiceBoxHandler& ChoiceBoxSeam() {
    static ChoiceBoxHandler handler;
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

int ShowChoiceBox(QWidget* owner, const QString& text, const QStringList& buttons) {
    const ChoiceBoxRequest request{owner, text, buttons};
    if (ChoiceBoxSeam())
        return ChoiceBoxSeam()(request);
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                    QMessageBox::NoButton, owner);
    std::vector<QAbstractButton*> shown;
    // The vector is still empty while the first caption's role is chosen, so that button alone
    // gets AcceptRole.
    for (const QString& caption : buttons)
        shown.push_back(box.addButton(caption, shown.empty() ? QMessageBox::AcceptRole
                                                             : QMessageBox::RejectRole));
    if (!shown.empty())
        box.setDefaultButton(static_cast<QPushButton*>(shown.front()));
    box.exec();
    const auto chosen = std::find(shown.begin(), shown.end(), box.clickedButton());
    // The position in the vector is the answer: the third button gives 2, and a button not found
    // there gives -1.
    return chosen == shown.end() ? -1 : static_cast<int>(chosen - shown.begin());
}

void SetChoiceBoxHandler(ChoiceBoxHandler handler) {
    ChoiceBoxSeam() = std::move(handler);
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
    // Owned here, so the dialog is gone at the return; its size is read before that, after a
    // cancel as well.
    const std::unique_ptr<QFileDialog> shown = dialog.CreateQtDialog(owner);
    const bool chosen = shown->exec() == QDialog::Accepted;
    // A maximised dialog comes back at the size it had before.
    dialog.Size = shown->isMaximized() ? shown->normalGeometry().size() : shown->size();
    // value(0) gives empty text for an empty list, the same answer as a cancelled dialog.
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
    // Reached only after the catch block has ended, so no exception is still being handled while
    // the box runs its own event loop.
    ShowMessageBox(owner, message, QApplication::applicationName(), QMessageBox::Critical);
}
