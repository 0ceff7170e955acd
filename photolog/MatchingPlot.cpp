/*
 * Draws the result of a pairing as one picture: a header with counts and gaps, a timeline, the gap
 * of each pair, a map of the events and, if there is a result for it, the start counter check. The
 * constructor works out the gaps, counts and paired flags once, and the painting methods only read
 * them. Paint lays out the panels, sets the font and hands each panel to its own method; Render
 * does the same on a new image. The panel methods take their spacing from the painter's font, so
 * it must be set before they run.
 */
#include "MatchingPlot.h"

#include "DateTimeValue.h"
#include "PhotoPairing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A photo pairs within this of its trigger.
constexpr double kWindowSeconds = static_cast<double>(kPairingToleranceMs) / 1000.0;

// Sized in pixels, not points, so that the text keeps its proportion to the panels whatever the
// resolution of the device.
QFont PlotFont(int pixelSize, bool bold = false) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

double LineHeight(const QPainter& painter) {
    return painter.fontMetrics().height();
}

// One line of bold text along the top of the area.
void BoldLine(QPainter& painter, const QRectF& area, const QString& text) {
    QFont bold = painter.font();
    bold.setBold(true);
    painter.save();
    painter.setFont(bold);
    painter.setPen(Qt::black);
    // The height is measured with the bold font already set on the painter, so the box fits the
    // text drawn in it.
    painter.drawText(QRectF(area.left(), area.top(), area.width(), LineHeight(painter)),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

// A panel's title above it; returns the room left for the plot, with space for
// the axis texts on the left and below.
QRectF PlotArea(QPainter& painter, const QRectF& panel, const QString& title, double leftRoom) {
    const double line = LineHeight(painter);
    BoldLine(painter, panel, title);
    // With a line height of 20 the plot starts 32 below the panel's top and ends 52 above its
    // bottom, which leaves room for the axis values and the axis title under them.
    return panel.adjusted(leftRoom, 1.6 * line, -line, -2.6 * line);
}

// Centred under the plot, in a smaller font where the plot is narrower than the text.
void AxisTitle(QPainter& painter, const QRectF& plot, const QString& text) {
    const double line = LineHeight(painter);
    painter.save();
    QFont font = painter.font();
    // Stops at 7 pixels even if the text is still too wide. The line height above was taken before
    // shrinking, so the title stays in the same place at any size.
    while (font.pixelSize() > 7 && QFontMetricsF(font).horizontalAdvance(text) > plot.width())
        font.setPixelSize(font.pixelSize() - 1);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(plot.left(), plot.bottom() + 1.3 * line, plot.width(), line),
                     Qt::AlignHCenter | Qt::AlignVCenter, text);
    painter.restore();
}

void Frame(QPainter& painter, const QRectF& plot) {
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    // A brush left from earlier drawing would fill the rectangle.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
}

void Message(QPainter& painter, const QRectF& area, const QString& text) {
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
}

void Swatch(QPainter& painter, QPointF at, const QColor& colour, const QString& label) {
    const double line = LineHeight(painter);
    // The block covers the middle 60 percent of the line's height. The label's point is its
    // baseline, not its top, hence the ascent added to it.
    painter.fillRect(QRectF(at.x(), at.y() + line * 0.2, line * 1.2, line * 0.6), colour);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(at.x() + line * 1.6, at.y() + painter.fontMetrics().ascent()), label);
}

} // namespace

// The gaps and counts are taken from the member matching_, since the parameter has been moved from
// by then. Members are initialised in the order of their declaration, so matching_ must be
// declared before eventPaired_, gaps_ and counts_.
MatchingPlot::MatchingPlot(RunMatching matching, Positions positions, TextLookup lookup,
                           std::optional<StartCheck::Result> startCheck)
    : matching_(std::move(matching)), positions_(std::move(positions)), lookup_(std::move(lookup)),
      startCheck_(std::move(startCheck)), eventPaired_(matching_.eventMs.size(), false),
      gaps_(GapsOf(matching_)), counts_(CountsOf(matching_)) {
    // Turns the photo-to-event index around, so that the timeline and the map can ask about an
    // event without searching the photos.
    for (const int event : matching_.eventOfPhoto)
        if (event >= 0)
            eventPaired_[size_t(event)] = true;
}

QString MatchingPlot::Text(const char* key) const {
    return LookedUp(lookup_, key);
}

// Finds the stretch of time the timeline shows. It starts from the events, or from the photos when
// there are no events, and widens to take in photos close by; those farther off are only counted.
MatchingPlot::TimeSpan MatchingPlot::SpanOfFlight() const {
    TimeSpan span;
    const auto& events = matching_.eventMs;
    const auto& photos = matching_.photoMs;
    if (events.empty() && photos.empty())
        return span;
    const auto [lowest, highest] = events.empty()
                                       ? std::minmax_element(photos.begin(), photos.end())
                                       : std::minmax_element(events.begin(), events.end());
    // Photos a little before the first trigger or after the last belong in view;
    // one without a date, or from another day, would squeeze the flight to a line.
    const std::int64_t margin = (*highest - *lowest) / 10 + 10'000;
    span.first = *lowest;
    span.last = *highest;
    // For events spread over 600 s the margin is 60 + 10 = 70 s: a photo 50 s before the first
    // event widens the span, one 80 s before it is counted as outside. The limits stay those of
    // the events, so that photos cannot extend the span step by step.
    for (const std::int64_t photo : photos) {
        if (photo < *lowest - margin || photo > *highest + margin) {
            ++span.photosOutside;
            continue;
        }
        span.first = std::min(span.first, photo);
        span.last = std::max(span.last, photo);
    }
    // A single event, or several at the same moment, would give a span of 0, by which the timeline
    // would then divide.
    if (span.last <= span.first)
        span.last = span.first + 1000;
    return span;
}

MatchingPlot::Panels MatchingPlot::LayOutPanels(const QRectF& area) const {
    Panels panels;
    // The text grows with the picture between 10 and 18 pixels: a height of 780 gives 15.
    panels.pixelSize = std::clamp(static_cast<int>(area.height() / 52), 10, 18);
    const double line = QFontMetricsF(PlotFont(panels.pixelSize)).height();
    const QRectF inner = area.adjusted(line, line * 0.5, -line * 0.5, -line * 0.5);
    const double headerHeight = 3.2 * line;
    panels.header = QRectF(inner.left(), inner.top(), inner.width(), headerHeight);
    const double rest = inner.height() - headerHeight;
    // The timeline takes 36 percent of the height under the header; the panels below it share the
    // rest, less half a line of space.
    panels.timeline = QRectF(inner.left(), panels.header.bottom(), inner.width(), rest * 0.36);
    const double bottomTop = panels.timeline.bottom() + line * 0.5;
    const QRectF bottom(inner.left(), bottomTop, inner.width(), inner.bottom() - bottomTop);
    // The candidates of the start counter check take a strip on the right.
    const double checkWidth = startCheck_ ? bottom.width() * 0.24 : 0;
    // In a row 1000 wide with a start counter check, 240 are set aside for the check and the gaps
    // take 56 percent of the other 760, about 426. The map gets what is left after one line of
    // space, and the check begins one line to the right of the map.
    panels.gaps =
        QRectF(bottom.left(), bottom.top(), (bottom.width() - checkWidth) * 0.56, bottom.height());
    panels.map = QRectF(panels.gaps.right() + line, bottom.top(),
                        bottom.right() - checkWidth - panels.gaps.right() - line, bottom.height());
    if (startCheck_)
        panels.startCheck = QRectF(panels.map.right() + line, bottom.top(),
                                   bottom.right() - panels.map.right() - line, bottom.height());
    return panels;
}

void MatchingPlot::Paint(QPainter& painter, const QRectF& area) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const Panels panels = LayOutPanels(area);
    // Has to come before the panels, which measure this font, and uses the same size as the layout
    // did.
    painter.setFont(PlotFont(panels.pixelSize));
    PaintHeader(painter, panels.header);
    PaintTimeline(painter, panels.timeline);
    PaintGaps(painter, panels.gaps);
    PaintMap(painter, panels.map);
    if (startCheck_)
        PaintStartCheck(painter, panels.startCheck);
    painter.restore();
}

QImage MatchingPlot::Render(const QSize& size) const {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the panels do not paint a background of their own.
    image.fill(Qt::white);
    QPainter painter(&image);
    Paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void MatchingPlot::PaintHeader(QPainter& painter, const QRectF& area) const {
    const double line = LineHeight(painter);
    BoldLine(painter, area,
             CountsLine(counts_, lookup_) + QStringLiteral("    ") + GapLine(matching_, lookup_));
    // Labels and colours belong together by index, so both lists must be kept in the same order.
    const QString labels[] = {Text("paired"), Text("trigger without photo"),
                              Text("photo without trigger")};
    const QColor colours[] = {PairedColour(), TriggerWithoutPhotoColour(),
                              PhotoWithoutTriggerColour()};
    double x = area.left();
    for (int i = 0; i < 3; ++i) {
        Swatch(painter, QPointF(x, area.top() + 1.5 * line), colours[i], labels[i]);
        // The label starts 1.6 lines after its swatch, so a step of 3 lines plus the text leaves
        // 1.4 lines before the next swatch.
        x += line * 3 + painter.fontMetrics().horizontalAdvance(labels[i]);
    }
}

void MatchingPlot::PaintTimeline(QPainter& painter, const QRectF& area) const {
    const QString triggers = Text("Triggers");
    const QString photos = Text("Photos");
    const double labelRoom = painter.fontMetrics().horizontalAdvance(
                                 triggers.size() > photos.size() ? triggers : photos) +
                             LineHeight(painter);
    const QRectF plot = PlotArea(painter, area, Text("Timeline"), labelRoom);
    Frame(painter, plot);
    const TimeSpan span = SpanOfFlight();
    // Maps a time to the plot's width: span.first falls on the left edge, span.last on the right.
    // SpanOfFlight keeps the two apart as soon as there is an event or a photo.
    const auto x = [&](std::int64_t ms) {
        return plot.left() + static_cast<double>(ms - span.first) /
                                 static_cast<double>(span.last - span.first) * plot.width();
    };
    // Asked for photos only. The span starts from the events whenever there are some, so an event
    // cannot lie outside it.
    const auto inView = [&](std::int64_t ms) { return ms >= span.first && ms <= span.last; };
    const double triggerRow = plot.top() + plot.height() * 0.25;
    const double photoRow = plot.top() + plot.height() * 0.75;
    const double tick = std::max(3.0, plot.height() * 0.08);

    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font());
    painter.drawText(QPointF(area.left(), triggerRow + metrics.ascent() / 2), triggers);
    painter.drawText(QPointF(area.left(), photoRow + metrics.ascent() / 2), photos);

    QVector<QLineF> pairs, pairedTicks, lonelyTriggers, lonelyPhotos;
    // A pair's line runs from the event's time in the upper row to the photo's time in the lower
    // one, so its slant shows the gap. Lines and ticks are gathered by kind first, which lets each
    // kind be drawn with one pen.
    for (size_t photo = 0; photo < matching_.photoMs.size(); ++photo) {
        const std::int64_t time = matching_.photoMs[photo];
        if (!inView(time))
            continue;
        const int event = matching_.eventOfPhoto[photo];
        if (event >= 0) {
            pairs << QLineF(x(matching_.eventMs[size_t(event)]), triggerRow, x(time), photoRow);
            pairedTicks << QLineF(x(time), photoRow - tick, x(time), photoRow + tick);
        } else {
            // Ticks without a partner are twice as long as paired ones, and drawn with a wider
            // pen, so that a few of them stand out among many pairs.
            lonelyPhotos << QLineF(x(time), photoRow - 2 * tick, x(time), photoRow + 2 * tick);
        }
    }
    for (size_t event = 0; event < matching_.eventMs.size(); ++event) {
        const double at = x(matching_.eventMs[event]);
        if (eventPaired_[event])
            pairedTicks << QLineF(at, triggerRow - tick, at, triggerRow + tick);
        else
            lonelyTriggers << QLineF(at, triggerRow - 2 * tick, at, triggerRow + 2 * tick);
    }
    // The unpaired ticks come last and so lie on top of the pairs where they overlap.
    painter.setPen(QPen(PairedColour(), 1));
    painter.drawLines(pairs);
    painter.drawLines(pairedTicks);
    painter.setPen(QPen(TriggerWithoutPhotoColour(), 2));
    painter.drawLines(lonelyTriggers);
    painter.setPen(QPen(PhotoWithoutTriggerColour(), 2));
    painter.drawLines(lonelyPhotos);

    painter.setPen(Qt::black);
    constexpr int kTimeLabels = 5;
    for (int i = 0; i <= kTimeLabels; ++i) {
        // Six labels, both ends included. Multiplying before dividing keeps the integer rounding
        // small: for a span of 1004 ms the label at i = 3 lies at 602, not at 600.
        const std::int64_t ms = span.first + (span.last - span.first) * i / kTimeLabels;
        const QString text = TimeDisplay(FromMilliseconds(ms));
        const double width = metrics.horizontalAdvance(text);
        const double left = std::clamp(x(ms) - width / 2, plot.left(), plot.right() - width);
        painter.drawLine(QPointF(x(ms), plot.bottom()), QPointF(x(ms), plot.bottom() + 4));
        painter.drawText(QPointF(left, plot.bottom() + 4 + metrics.ascent()), text);
    }
    QString title = Text("Time of flight (hh:mm:ss)");
    if (span.photosOutside > 0)
        title += QStringLiteral("    ") +
                 Text("%1 photos outside the flight's time").arg(span.photosOutside);
    AxisTitle(painter, plot, title);
}

void MatchingPlot::PaintGaps(QPainter& painter, const QRectF& area) const {
    const QFontMetricsF metrics(painter.font());
    const QRectF plot =
        PlotArea(painter, area, Text("Gap of each pair: photo - trigger (s)"),
                 metrics.horizontalAdvance(QStringLiteral("-2.0")) + LineHeight(painter));
    Frame(painter, plot);
    // The scale reaches a quarter beyond the pairing window, so that the dashed lines at its
    // bounds lie inside the frame.
    const double limit = kWindowSeconds * 1.25;
    // At least 1, as x divides by it even when there are no events.
    const double events = std::max<double>(1, static_cast<double>(matching_.eventMs.size()));
    const auto x = [&](double event) {
        // The half puts each event in the middle of its own slot: with 4 events the first lies at
        // one eighth of the width.
        return plot.left() + (event + 0.5) / events * plot.width();
    };
    const auto y = [&](double seconds) {
        // A gap of 0 lies in the middle. Photos later than their trigger lie above it, because
        // screen coordinates grow downwards.
        return plot.center().y() - seconds / limit * plot.height() / 2;
    };
    painter.setPen(Qt::black);
    for (const double seconds : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
        const QString text = QString::number(seconds, 'f', 0);
        painter.drawText(QPointF(plot.left() - metrics.horizontalAdvance(text) - 6,
                                 y(seconds) + metrics.ascent() / 2 - 1),
                         text);
    }
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    painter.drawLine(QPointF(plot.left(), y(0)), QPointF(plot.right(), y(0)));
    // The window a photo must lie in to pair.
    painter.setPen(QPen(TriggerWithoutPhotoColour(), 1, Qt::DashLine));
    for (const double bound : {-kWindowSeconds, kWindowSeconds})
        painter.drawLine(QPointF(plot.left(), y(bound)), QPointF(plot.right(), y(bound)));
    // This text is fixed, while the dashed lines follow kWindowSeconds; the two have to be changed
    // together.
    painter.drawText(QPointF(plot.right() - metrics.horizontalAdvance(QStringLiteral("±2 s")) - 4,
                             y(kWindowSeconds) - 3),
                     QStringLiteral("±2 s"));

    QVector<QPointF> points;
    points.reserve(static_cast<qsizetype>(gaps_.size()));
    // A gap beyond the scale is drawn at the edge of the plot instead of outside it. The
    // horizontal place comes from the event's index, so unpaired events leave empty slots.
    for (const PairGap& gap : gaps_)
        points << QPointF(x(gap.event), y(std::clamp(gap.seconds, -limit, limit)));
    // A point is drawn as a dot as wide as the pen, and the round cap makes it a disc.
    painter.setPen(
        QPen(PairedColour(), std::max(3.0, LineHeight(painter) / 4), Qt::SolidLine, Qt::RoundCap));
    painter.drawPoints(points);

    painter.setPen(Qt::black);
    const QString first = QStringLiteral("1");
    const QString last = QString::number(matching_.eventMs.size());
    painter.drawText(QPointF(plot.left(), plot.bottom() + 4 + metrics.ascent()), first);
    painter.drawText(QPointF(plot.right() - metrics.horizontalAdvance(last),
                             plot.bottom() + 4 + metrics.ascent()),
                     last);
    AxisTitle(painter, plot, Text("Trigger event (row of the log)"));
}

void MatchingPlot::PaintMap(QPainter& painter, const QRectF& area) const {
    const QFontMetricsF metrics(painter.font());
    const QRectF plot =
        PlotArea(painter, area, Text("Map of the trigger events"), LineHeight(painter) * 0.5);
    Frame(painter, plot);
    // Events without a position are left out here, so each point carries its event's index; its
    // place in this list would not match eventPaired_.
    std::vector<std::pair<size_t, GeoPoint>> points;
    if (positions_)
        for (size_t event = 0; event < positions_->size(); ++event)
            if (const auto& at = (*positions_)[event])
                points.emplace_back(event, *at);
    // An absent positions_ means that a column is missing, while an empty list of points means
    // that no row could be used. The return also lets the code below use points[0] and divide by
    // the number of points.
    if (points.empty()) {
        Message(painter, plot,
                positions_ ? Text("No readable Longitude/Latitude in the log")
                           : Text("The log has no Longitude/Latitude columns"));
        return;
    }
    // Equal scale on the ground: a degree of longitude shrinks with the latitude.
    double latitudeSum = 0;
    for (const auto& [event, at] : points)
        latitudeSum += at.latitude;
    // Taken at the mean latitude and used for the whole map: at 60 degrees the cosine is 0.5, so a
    // degree of longitude is drawn half as wide as a degree of latitude.
    const double shrink =
        std::cos(latitudeSum / static_cast<double>(points.size()) * std::numbers::pi / 180.0);
    double west = points[0].second.longitude, east = west;
    double south = points[0].second.latitude, north = south;
    for (const auto& [event, at] : points) {
        west = std::min(west, at.longitude);
        east = std::max(east, at.longitude);
        south = std::min(south, at.latitude);
        north = std::max(north, at.latitude);
    }
    const QRectF room = plot.adjusted(8, 8, -8, -8);
    // Events all on one meridian or one parallel have no extent in one direction; the tiny minimum
    // avoids a division by 0 there and leaves the scale to the other direction.
    const double spanX = std::max((east - west) * shrink, 1e-9);
    const double spanY = std::max(north - south, 1e-9);
    // Pixels per degree of latitude. The smaller of the two ratios is used for both axes, so the
    // whole track fits and its shape is kept.
    const double scale = std::min(room.width() / spanX, room.height() / spanY);
    const QPointF centre = room.center();
    // Puts the middle of the bounding box in the middle of the plot. Latitude is subtracted, as
    // north is up while screen coordinates grow downwards.
    const auto place = [&](const GeoPoint& at) {
        return QPointF(centre.x() + ((at.longitude - (west + east) / 2) * shrink) * scale,
                       centre.y() - (at.latitude - (south + north) / 2) * scale);
    };

    QPainterPath track;
    QVector<QPointF> paired, lonely;
    // The track joins the points in event order. Where an event has no position, the line runs
    // straight from the one before it to the one after it.
    for (const auto& [event, at] : points) {
        const QPointF spot = place(at);
        if (track.elementCount() == 0)
            track.moveTo(spot);
        else
            track.lineTo(spot);
        (eventPaired_[event] ? paired : lonely) << spot;
    }
    painter.setPen(QPen(QColor(200, 200, 200), 1));
    painter.drawPath(track);
    const double dot = std::max(4.0, LineHeight(painter) / 3);
    painter.setPen(QPen(PairedColour(), dot, Qt::SolidLine, Qt::RoundCap));
    painter.drawPoints(paired);
    painter.setPen(QPen(TriggerWithoutPhotoColour(), dot * 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawPoints(lonely);
    // The first event that has a position, which need not be the first row of the log.
    const QPointF first = place(points[0].second);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(first, dot * 1.6, dot * 1.6);
    painter.drawText(first + QPointF(dot * 2, -dot), Text("first event"));

    painter.setPen(Qt::black);
    const QString westText = QString::number(west, 'f', 5);
    const QString eastText = QString::number(east, 'f', 5);
    painter.drawText(QPointF(plot.left(), plot.bottom() + 4 + metrics.ascent()), westText);
    painter.drawText(QPointF(plot.right() - metrics.horizontalAdvance(eastText),
                             plot.bottom() + 4 + metrics.ascent()),
                     eastText);
    painter.drawText(QPointF(plot.left() + 4, plot.top() + metrics.ascent() + 2),
                     QString::number(north, 'f', 5));
    painter.drawText(QPointF(plot.left() + 4, plot.bottom() - 4), QString::number(south, 'f', 5));
    AxisTitle(painter, plot, Text("Longitude (°) across, latitude (°) up"));
    // A degree of latitude on the ground; the map draws both axes at its scale.
    PaintScaleBar(painter, plot, GroundMetres(GeoPoint{0, 0}, GeoPoint{0, 1}) / scale);
}

void MatchingPlot::PaintScaleBar(QPainter& painter, const QRectF& plot,
                                 double metresPerPixel) const {
    // The longest of 1, 2 or 5 times a power of ten that takes at most a
    // quarter of the map's width.
    const double most = plot.width() / 4 * metresPerPixel;
    // Written as a negation so that a NaN also leaves here, before the logarithm. Bars shorter
    // than 1 m are not drawn.
    if (!(most >= 1))
        return; // every event at one spot: no distance to show
    const double power = std::pow(10.0, std::floor(std::log10(most)));
    double metres = power;
    // Steps in rising order, so the last one that fits is the longest.
    for (const double step : {2.0, 5.0})
        if (power * step <= most)
            metres = power * step;
    const double length = metres / metresPerPixel;
    const QFontMetricsF metrics(painter.font());
    const double right = plot.right() - 8;
    const double y = plot.bottom() - 8;
    const QPointF start(right - length, y), end(right, y);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(start, end);
    // A short upright mark at both ends of the bar.
    for (const QPointF& at : {start, end})
        painter.drawLine(at, at - QPointF(0, 5));
    const QString text = metres >= 1000 ? QString::number(metres / 1000) + QStringLiteral(" km")
                                        : QString::number(metres) + QStringLiteral(" m");
    painter.drawText(QPointF(right - length / 2 - metrics.horizontalAdvance(text) / 2,
                             y - 7 - metrics.descent()),
                     text);
}

QString MatchingPlot::CandidateLabel(const StartCheck::Candidate& candidate) const {
    QString label = QString::number(candidate.counter);
    if (candidate.named)
        label += QStringLiteral(" (") + Text("named") + QLatin1Char(')');
    return label;
}

// Reads startCheck_ without testing it, so it may be called only when there is a result. The
// wording follows the signal that the bars show.
QString MatchingPlot::StartCheckCaption() const {
    return startCheck_->signal == StartCheck::Signal::PhotoPositions
               ? Text("Photo to its event (median, m)")
               : Text("Photos within %1 s of their event")
                     .arg(QString::number(startCheck_->tauSeconds, 'g', 2));
}

namespace {

// Lines of wrapped text the font needs for the text at that width.
double WrappedHeight(const QFontMetricsF& metrics, double width, const QString& text) {
    // The result is a height in pixels, not a number of lines. The very tall rectangle leaves the
    // width as the only limit on the text.
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
}

} // namespace

// Finds the largest font, from the given size downwards, at which caption, verdict and candidate
// rows fit the panel, and returns their rectangles. It measures the same strings that
// PaintStartCheck draws, so a change to a text there has to be made here too.
MatchingPlot::StartCheckLayout MatchingPlot::LayOutStartCheck(int pixelSize,
                                                              const QRectF& panel) const {
    const StartCheck::Result& check = *startCheck_;
    constexpr int kSmallestPixels = 7;
    constexpr int kMostTextLines = 3;
    // The title above keeps the picture's font.
    const double titleRoom = 1.6 * QFontMetricsF(PlotFont(pixelSize)).height();
    StartCheckLayout layout;
    // The whole layout is worked out again for each size, because smaller text also wraps into
    // fewer lines and leaves more room for the rows.
    for (layout.pixelSize = pixelSize;; --layout.pixelSize) {
        const QFontMetricsF metrics(PlotFont(layout.pixelSize));
        const QFontMetricsF bold(PlotFont(layout.pixelSize, true));
        const double line = metrics.height();
        const double captionHeight = WrappedHeight(metrics, panel.width(), StartCheckCaption());
        layout.caption =
            QRectF(panel.left(), panel.bottom() - captionHeight, panel.width(), captionHeight);
        // The caption is placed from the bottom up and the title from the top down; the frame gets
        // the height between them, less a small space.
        layout.frame = QRectF(panel.left(), panel.top() + titleRoom, panel.width(),
                              layout.caption.top() - 0.3 * line - (panel.top() + titleRoom));
        const QRectF inner =
            layout.frame.adjusted(line * 0.4, line * 0.3, -line * 0.4, -line * 0.3);
        const double verdictHeight =
            WrappedHeight(metrics, inner.width(), StartCheckVerdict(check, lookup_));
        layout.verdict = QRectF(inner.left(), inner.top(), inner.width(), verdictHeight);
        double labelWidth = 0, signalWidth = 0;
        for (const StartCheck::Candidate& candidate : check.candidates) {
            // Measured in bold for every candidate, although only named ones are drawn so; the
            // columns are then wide enough for either.
            labelWidth = std::max(labelWidth, bold.horizontalAdvance(CandidateLabel(candidate)));
            signalWidth = std::max(
                signalWidth, bold.horizontalAdvance(CandidateSignal(check, candidate, lookup_)));
        }
        const double gap = line * 0.5;
        const double barWidth = inner.width() - labelWidth - signalWidth - 2 * gap;
        const double rowsTop = layout.verdict.bottom() + line * 0.3;
        // Rows are at most one and a half lines high and move closer when there are many
        // candidates. The maximum with 1 avoids dividing by 0 when there are none.
        const double rowHeight = std::min(
            line * 1.5, (inner.bottom() - rowsTop) / std::max<double>(1, check.candidates.size()));
        const bool fits = captionHeight <= kMostTextLines * line &&
                          verdictHeight <= kMostTextLines * line && barWidth >= 2 * line &&
                          rowHeight >= line * 1.1;
        // At the smallest size the layout is accepted whether it fits or not, which ends the loop.
        // From the largest font LayOutPanels gives, 18 pixels, that is 12 tries at most.
        if (!fits && layout.pixelSize > kSmallestPixels)
            continue;
        layout.rows.clear();
        for (size_t i = 0; i < check.candidates.size(); ++i) {
            const double y = rowsTop + rowHeight * static_cast<double>(i);
            StartCheckLayout::Row row;
            row.label = QRectF(inner.left(), y, labelWidth, line);
            row.signal = QRectF(inner.right() - signalWidth, y, signalWidth, line);
            // An accepted layout may still have no room for bars; the width then becomes 0, not
            // negative.
            row.bar = QRectF(row.label.right() + gap, y + line * 0.3, std::max(0.0, barWidth),
                             line * 0.45);
            layout.rows.push_back(row);
        }
        return layout;
    }
}

void MatchingPlot::PaintStartCheck(QPainter& painter, const QRectF& area) const {
    const StartCheck::Result& check = *startCheck_;
    BoldLine(painter, area, Text("Start counter check"));
    // Taken from the painter while it still has the picture's font, which Paint sets in pixels;
    // pixelSize() would give -1 for a font sized in points. The title has been drawn by then, so
    // it keeps that font.
    const StartCheckLayout layout = LayOutStartCheck(painter.font().pixelSize(), area);
    painter.save();
    painter.setFont(PlotFont(layout.pixelSize));
    Frame(painter, layout.frame);
    painter.setPen(Qt::black);
    painter.drawText(layout.verdict, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     StartCheckVerdict(check, lookup_));
    painter.drawText(layout.caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     StartCheckCaption());
    // One row per candidate: its counter, a bar of its signal and the signal,
    // the best in the paired colour, the named one in bold.
    const bool positions = check.signal == StartCheck::Signal::PhotoPositions;
    // The bars are scaled to the largest value. A candidate without a median counts as 0 here, so
    // it cannot set the scale.
    double largest = 0;
    for (const StartCheck::Candidate& candidate : check.candidates)
        largest = std::max(largest, positions ? candidate.medianMetres.value_or(0)
                                              : double(candidate.withinTau));
    for (size_t i = 0; i < check.candidates.size(); ++i) {
        const StartCheck::Candidate& candidate = check.candidates[i];
        // Rows were laid out in the order of the candidates, one for each, so the same index
        // serves both.
        const StartCheckLayout::Row& row = layout.rows[i];
        const bool best = int(i) == check.best;
        painter.setFont(PlotFont(layout.pixelSize, candidate.named));
        painter.setPen(best ? PairedColour() : QColor(Qt::black));
        painter.drawText(row.label, Qt::AlignLeft | Qt::AlignVCenter, CandidateLabel(candidate));
        painter.drawText(row.signal, Qt::AlignRight | Qt::AlignVCenter,
                         CandidateSignal(check, candidate, lookup_));
        // With positions a shorter bar means photos closer to their events, so a candidate without
        // a median gets the full length and not an empty bar that would look best. With counts a
        // longer bar is the better one.
        const double value =
            positions ? candidate.medianMetres.value_or(largest) : double(candidate.withinTau);
        // Medians of 3 m and 12 m give bars of a quarter and of the full width. If all values are
        // 0 no bar has any length, and the division is avoided.
        const double share = largest > 0 ? value / largest : 0;
        painter.fillRect(
            QRectF(row.bar.left(), row.bar.top(), row.bar.width() * share, row.bar.height()),
            best ? PairedColour() : QColor(170, 170, 170));
    }
    painter.restore();
}
