#pragma once

#include "Matching.h"
#include "StartCheck.h"

#include <QColor>
#include <QImage>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

// The picture of a run's matching, painted onto any device (a widget, a PNG):
// a timeline with the triggers and the photos joined where they paired, the gap
// of each pair against its event, a map of the events and, when the run checked
// its start counter, the candidates of that check. Paired ones in one colour,
// triggers without a photo and photos without a trigger in two others.
class MatchingPlot {
public:
    using Positions = std::optional<std::vector<std::optional<GeoPoint>>>;

    MatchingPlot(RunMatching matching, Positions positions, TextLookup lookup,
                 std::optional<StartCheck::Result> startCheck = std::nullopt);

    void Paint(QPainter& painter, const QRectF& area) const;
    // The gap line of the run, as the report shows it.
    QString GapText() const { return GapLine(matching_, lookup_); }
    const RunMatching& Matching() const { return matching_; }
    const Positions& PositionsOfEvents() const { return positions_; }
    const std::optional<StartCheck::Result>& StartCounterCheck() const { return startCheck_; }
    // On white, at the given size.
    QImage Render(const QSize& size) const;

    // Where Paint puts each panel in the area, and the pixel size of its font.
    struct Panels {
        int pixelSize = 0;
        QRectF header, timeline, gaps, map, startCheck; // startCheck empty without a check
    };
    Panels LayOutPanels(const QRectF& area) const;
    // The start check's strip in its panel: the title, a framed box of the
    // verdict and one line per candidate (its counter, a bar, its signal), the
    // caption wrapped below. Its font is the picture's, or smaller where that
    // is what keeps every text whole and apart.
    struct StartCheckLayout {
        int pixelSize = 0;
        QRectF frame, verdict, caption;
        struct Row {
            QRectF label, bar, signal; // bar: the room of a full one
        };
        std::vector<Row> rows; // one per candidate
    };
    StartCheckLayout LayOutStartCheck(int pixelSize, const QRectF& panel) const;
    QString CandidateLabel(const StartCheck::Candidate& candidate) const;
    QString StartCheckCaption() const;

    static QColor PairedColour() { return {21, 101, 192}; }
    static QColor TriggerWithoutPhotoColour() { return {239, 108, 0}; }
    static QColor PhotoWithoutTriggerColour() { return {194, 24, 91}; }

private:
    // The span of the timeline: the events, and the photos near them.
    struct TimeSpan {
        std::int64_t first = 0;
        std::int64_t last = 1;
        int photosOutside = 0;
    };
    TimeSpan SpanOfFlight() const;
    QString Text(const char* key) const;

    void PaintHeader(QPainter& painter, const QRectF& area) const;
    void PaintTimeline(QPainter& painter, const QRectF& area) const;
    void PaintGaps(QPainter& painter, const QRectF& area) const;
    void PaintMap(QPainter& painter, const QRectF& area) const;
    void PaintStartCheck(QPainter& painter, const QRectF& area) const;
    void PaintScaleBar(QPainter& painter, const QRectF& plot, double metresPerPixel) const;

    RunMatching matching_;
    Positions positions_;
    TextLookup lookup_;
    std::optional<StartCheck::Result> startCheck_;
    std::vector<bool> eventPaired_;
    std::vector<PairGap> gaps_;
    MatchingCounts counts_;
};
