#pragma once

#include "Seams.h"
#include "UMain.h"

#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <vector>

// Drives the real main window: file dialogs and questions are answered from
// queues (an empty answer cancels, no answer closes a question), message boxes
// and questions are recorded instead of shown.
class WindowDriver {
public:
    WindowDriver();
    ~WindowDriver();

    TFMain& Window() { return *window_; }
    // Shows the window, which runs its first show.
    void Show();

    void AnswerNextDialog(const QString& path) { answers_.push_back(path); }
    // The index of the button the next question is answered with.
    void AnswerNextChoice(int button) { choiceAnswers_.push_back(button); }
    const std::vector<ChoiceBoxRequest>& Choices() const { return choices_; }
    // Answers the log dialog with the path and clicks "Read Cam-Trigger logfile...".
    void ReadLog(const QString& path);
    // Answers the photo dialog with the path and clicks "Select Photo file...".
    void ChoosePhoto(const QString& path);
    // Clicks "Create Output File" on its page; returns when the run has ended.
    void CreatePhotolog();
    // The lines the memo shows.
    QStringList MemoLines() const;

    const std::vector<MessageBoxRequest>& Messages() const { return messages_; }
    void ClearMessages() { messages_.clear(); }
    QStringList DialogTitles() const { return dialogTitles_; }

    // Names of the tabs whose pages can be reached, in page order.
    QStringList VisibleTabs() const;
    QString ActivePageName() const;

private:
    std::deque<QString> answers_;
    QStringList dialogTitles_;
    std::vector<MessageBoxRequest> messages_;
    std::deque<int> choiceAnswers_;
    std::vector<ChoiceBoxRequest> choices_;
    std::unique_ptr<TFMain> window_;
};

// Writes a log with the given text into the folder and returns its path.
QString WriteLog(const QTemporaryDir& dir, const QString& name, const std::string& text);
