#pragma once

#include "MatchingPlot.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <memory>

// The picture of a run's matching at the widget's size. It is drawn once per
// size, after the run, so that repaints and the run itself never wait for it.
class TMatchingView : public QWidget {
    Q_OBJECT
public:
    TMatchingView(std::shared_ptr<const MatchingPlot> plot, QWidget* parent);
    const MatchingPlot& Plot() const { return *plot_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const MatchingPlot> plot_;
    QImage drawn_;
};

// A window of its own for the picture, so that it can be as large as the screen
// allows while the main window keeps its size.
class TMatchingWindow : public QWidget {
    Q_OBJECT
public:
    TMatchingWindow(std::shared_ptr<const MatchingPlot> plot, const QString& title,
                    QWidget* parent);
    TMatchingView* View() const { return view_; }

private:
    TMatchingView* view_;
};
