/*
 * Shows a matching plot in a window of its own. The window hands the shared plot to its view,
 * which renders it when painting and keeps the image for later repaints.
 */
#include "MatchingView.h"

#include <QPainter>
#include <QVBoxLayout>

TMatchingView::TMatchingView(std::shared_ptr<const MatchingPlot> plot, QWidget* parent)
    : QWidget(parent), plot_(std::move(plot)) {
    setObjectName(QStringLiteral("MatchingView"));
    setMinimumSize(480, 320);
}

void TMatchingView::paintEvent(QPaintEvent* /*event*/) {
    const QSize pixels = size() * devicePixelRatio();
    // Compared in device pixels: 480 x 320 at ratio 2 needs a 960 x 640 image, which the ratio set
    // below draws at 480 x 320 again.
    if (drawn_.size() != pixels) {
        drawn_ = plot_->Render(pixels);
        drawn_.setDevicePixelRatio(devicePixelRatio());
    }
    QPainter(this).drawImage(QPoint(0, 0), drawn_);
}

TMatchingWindow::TMatchingWindow(std::shared_ptr<const MatchingPlot> plot, const QString& title,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("MatchingWindow"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new TMatchingView(std::move(plot), this);
    layout->addWidget(view_);
    resize(1100, 700);
}
