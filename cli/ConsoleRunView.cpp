#include "ConsoleRunView.h"

#include <QByteArray>

namespace {

constexpr int kBarWidth = 40;

} // namespace

ConsoleRunView::ConsoleRunView(const std::atomic<bool>& stopFlag, bool showMemo, bool showProgress)
    : stopFlag_(stopFlag), showMemo_(showMemo), showProgress_(showProgress) {}

void ConsoleRunView::AddMemoLine(const QString& line) {
    if (!showMemo_)
        return;
    // The bar makes way for the line when both share a terminal, then comes back.
    const bool barShown = progressShown_;
    HideProgress();
    // A line with a line feed shows as two lines in the memo, and so it does here.
    const qsizetype most = encoder_.requiredSpace(line.size()) + 1;
    if (lineBytes_.size() < most)
        lineBytes_.resize(most);
    char* end = encoder_.appendToBuffer(lineBytes_.data(), line);
    *end++ = '\n';
    // No flush per line: a terminal gets each line as it ends anyway, and a file
    // or pipe in blocks, one write for many photos (messages flush it first).
    std::fwrite(lineBytes_.constData(), 1, static_cast<size_t>(end - lineBytes_.constData()),
                stdout);
    if (barShown)
        DrawProgress();
}

void ConsoleRunView::SetProgressPosition(int position) {
    position_ = position;
    DrawProgress();
}

void ConsoleRunView::SetProgressMaximum(int maximum) {
    maximum_ = maximum;
    DrawProgress();
}

void ConsoleRunView::StepProgress() {
    if (position_ < maximum_)
        ++position_;
    DrawProgress();
}

void ConsoleRunView::HideProgress() {
    if (!progressShown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressShown_ = false;
    drawnWidth_ = -1;
}

void ConsoleRunView::DrawProgress() {
    if (!showProgress_ || maximum_ <= 0)
        return;
    const int filled = static_cast<int>(static_cast<long long>(position_) * kBarWidth / maximum_);
    // Redrawn only when it looks different, so that a million photos cost little.
    if (filled == drawnWidth_ && position_ != maximum_)
        return;
    drawnWidth_ = filled;
    std::fprintf(stderr, "\r[%s%s] %d/%d", QByteArray(filled, '#').constData(),
                 QByteArray(kBarWidth - filled, ' ').constData(), position_, maximum_);
    std::fflush(stderr);
    progressShown_ = true;
}
