/*
 * Replaces the main window's message boxes, questions and file dialogs with handlers that record
 * each request and answer it from a queue, so that a test can click through the real window
 * unattended. The handlers capture this object, so they are installed before the window is built
 * and cleared after it is gone. Each page action queues its dialog answer first, then opens the
 * page and clicks, because the click is what takes the answer from the front of the queue.
 */
#include "WindowDriver.h"

#include "TestSupport.h"

#include <QTest>

WindowDriver::WindowDriver() {
    SetMessageBoxHandler([this](const MessageBoxRequest& request) { messages_.push_back(request); });
    SetChoiceBoxHandler([this](const ChoiceBoxRequest& request) {
        choices_.push_back(request);
        if (choiceAnswers_.empty())
            return -1;
        const int answer = choiceAnswers_.front();
        choiceAnswers_.pop_front();
        return answer;
    });
    SetFileDialogHandler([this](QWidget*, const TOpenDialog& dialog) {
        dialogTitles_ << dialog.Title();
        if (answers_.empty())
            return QString();
        const QString answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
    window_ = std::make_unique<TFMain>();
}

WindowDriver::~WindowDriver() {
    // Destroyed here by hand: as a member the window would outlive this body and go down with the
    // handlers already cleared.
    window_.reset();
    SetMessageBoxHandler({});
    SetChoiceBoxHandler({});
    SetFileDialogHandler({});
}

void WindowDriver::Show() {
    window_->show();
    QCoreApplication::processEvents();
}

void WindowDriver::ReadLog(const QString& path) {
    AnswerNextDialog(path);
    // As a user does: click the tab of the page, then the button on it.
    window_->JvPageControl1->SetActivePage(window_->TabReadFile);
    QTest::mouseClick(window_->RzButton1, Qt::LeftButton);
}

void WindowDriver::ChoosePhoto(const QString& path) {
    // If the click opens no dialog, this answer stays queued and goes to the next dialog instead.
    AnswerNextDialog(path);
    window_->JvPageControl1->SetActivePage(window_->TabSelectPhoto);
    QTest::mouseClick(window_->RzButton2, Qt::LeftButton);
}

void WindowDriver::CreatePhotolog() {
    window_->JvPageControl1->SetActivePage(window_->TabCreateOutput);
    QTest::mouseClick(window_->BCreateOutputFile, Qt::LeftButton);
}

QStringList WindowDriver::MemoLines() const {
    // An empty memo gives a list with one empty string, not an empty list.
    return window_->MInfo->toPlainText().split(QLatin1Char('\n'));
}

QStringList WindowDriver::VisibleTabs() const {
    QStringList tabs;
    for (TTabSheet* page : {window_->TabReadFile, window_->TabSelectPhoto,
                            window_->TabCreateOutput, window_->TabOutputOptions})
        if (page->TabVisible())
            tabs << page->Caption();
    return tabs;
}

QString WindowDriver::ActivePageName() const {
    TTabSheet* page = window_->JvPageControl1->ActivePage();
    return page ? page->objectName() : QString();
}

QString WriteLog(const QTemporaryDir& dir, const QString& name, const std::string& text) {
    return WriteFile(dir, name, text);
}
