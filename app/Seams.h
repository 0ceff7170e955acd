#pragma once

// The window's only ways out to modal dialogs. Tests replace them, so that the
// real window can be driven without a dialog ever blocking.

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TOpenDialog;

struct MessageBoxRequest {
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

using MessageBoxHandler = std::function<void(const MessageBoxRequest&)>;

struct ChoiceBoxRequest {
    QWidget* owner = nullptr;
    QString text;
    QStringList buttons; // the first is the default
};
// The index of the button chosen; -1 when the box was closed without one.
using ChoiceBoxHandler = std::function<int(const ChoiceBoxRequest&)>;
// Answers a file dialog: the chosen full path, or empty text when cancelled. The
// real dialog keeps the size the user left it at in the settings.
using FileDialogHandler = std::function<QString(QWidget* owner, TOpenDialog& dialog)>;

// A message box with an OK button.
void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption = {},
                    QMessageBox::Icon icon = QMessageBox::NoIcon);

// A question with a button per answer; the index of the one chosen, -1 when
// the box was closed.
int ShowChoiceBox(QWidget* owner, const QString& text, const QStringList& buttons);

// Replace the seams; an empty function restores the real dialogs.
void SetMessageBoxHandler(MessageBoxHandler handler);
void SetChoiceBoxHandler(ChoiceBoxHandler handler);
void SetFileDialogHandler(FileDialogHandler handler);
QString RunFileDialog(QWidget* owner, TOpenDialog& dialog);

// The application's error display: runs a handler's body, and shows any error
// that escapes it in a message box. No exception crosses the event loop.
void RunGuarded(QWidget* owner, const std::function<void()>& body);

// A slot that runs the owner's handler through RunGuarded, handing on the
// arguments of the signal it is connected to.
template <typename Owner, typename... Args>
auto Guarded(Owner* owner, void (Owner::*handler)(Args...)) {
    return
        [owner, handler](Args... args) { RunGuarded(owner, [&] { (owner->*handler)(args...); }); };
}
