/*
 * Checks the figures reported about a finished pairing of photos with trigger events, and the
 * pictures MatchingPlot draws of it. Many tests start from the same four events and change one or
 * two lists to reach the case they need. Texts go through a lookup function, which returns them
 * unchanged for English or translated from the German file. Pictures are judged by counting pixels
 * of an exact colour, and the start check strip by comparing its layout rectangles with measured
 * texts.
 */
#include "Matching.h"
#include "MatchingPlot.h"

#include "TableFixture.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>

#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Four events a second apart; photos: one 0.3 s late, one 0.5 s early, one
// 1.2 s late, one that met no trigger. The third event got no photo.
RunMatching FourEvents() {
    // The three photo lists run in parallel. eventOfPhoto holds the zero-based event of each
    // photo, or -1 for none: photo 2 at 14'200 belongs to event 3 at 13'000, a gap of 1.2 s. The
    // pairing is given, not computed, so the last photo stays unpaired although event 2 is only
    // 0.6 s away.
    RunMatching matching;
    matching.eventMs = {10'000, 11'000, 12'000, 13'000};
    matching.photoMs = {10'300, 10'500, 14'200, 12'600};
    matching.photoNames = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    matching.eventOfPhoto = {0, 1, 3, -1};
    return matching;
}

QString Identity(const QString& text) {
    return text;
}

TEST(Matching, CountsPairsAndTheUnpairedOfBothSides) {
    // Events 0, 1 and 3 are taken, which leaves event 2 without a photo and photo 3 without a
    // trigger.
    const MatchingCounts counts = CountsOf(FourEvents());
    EXPECT_EQ(counts.paired, 3);
    EXPECT_EQ(counts.triggersWithoutPhoto, 1);
    EXPECT_EQ(counts.photosWithoutTrigger, 1);
    EXPECT_EQ(CountsLine(counts, Identity),
              "3 paired, 1 trigger without photo, 1 photo without trigger");
    // Only a count of one takes the singular; zero reads "0 triggers".
    EXPECT_EQ(CountsLine({31, 0, 2}, Identity),
              "31 paired, 0 triggers without photo, 2 photos without trigger");
}

TEST(Matching, GapsArePhotoMinusTriggerInEventOrder) {
    RunMatching matching = FourEvents();
    // The same pairs listed in another photo order.
    std::swap(matching.photoMs[0], matching.photoMs[2]);
    // Time and event must be swapped together to keep the pairs. The names may stay, since the
    // gaps hold only event and seconds.
    std::swap(matching.eventOfPhoto[0], matching.eventOfPhoto[2]);
    // Photo 0 now belongs to event 3 and photo 2 to event 0, so results in photo order would come
    // out as 3, 1, 0.
    const std::vector<PairGap> gaps = GapsOf(matching);
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_EQ(gaps[0].event, 0);
    EXPECT_DOUBLE_EQ(gaps[0].seconds, 0.3);
    EXPECT_EQ(gaps[1].event, 1);
    EXPECT_DOUBLE_EQ(gaps[1].seconds, -0.5);
    EXPECT_EQ(gaps[2].event, 3);
    EXPECT_DOUBLE_EQ(gaps[2].seconds, 1.2);
}

// Gaps in seconds and what they should sum up to. The largest is chosen by distance from zero but
// keeps its sign.
struct SummaryCase {
    const char* name;
    std::vector<double> seconds;
    double median;
    double largest;
};

// Lets googletest print the case's name instead of its raw bytes. It is found through the
// argument's type, so it must stay in the namespace of SummaryCase.
void PrintTo(const SummaryCase& c, std::ostream* out) {
    *out << c.name;
}

class GapSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(GapSummaryTest, MedianOfTheSignedGapsAndTheOneFarthestFromZero) {
    std::vector<PairGap> gaps;
    for (size_t i = 0; i < GetParam().seconds.size(); ++i)
        gaps.push_back({static_cast<int>(i), GetParam().seconds[i]});
    const std::optional<GapSummary> summary = SummarizeGaps(gaps);
    ASSERT_TRUE(summary);
    EXPECT_DOUBLE_EQ(summary->median, GetParam().median);
    EXPECT_DOUBLE_EQ(summary->largest, GetParam().largest);
}

// With an even number the median is the mean of the middle two: 0.1, 0.2, 0.4, 0.9 give (0.2 +
// 0.4) / 2 = 0.3. The names become part of the test names, so they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Matching, GapSummaryTest,
                         ::testing::Values(SummaryCase{"Odd", {0.3, -0.5, 1.2}, 0.3, 1.2},
                                           SummaryCase{"Even", {0.2, 0.4, 0.1, 0.9}, 0.3, 0.9},
                                           SummaryCase{
                                               "LargestIsNegative", {0.1, -1.9, 0.2}, 0.1, -1.9},
                                           SummaryCase{"One", {-0.25}, -0.25, -0.25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Matching, GapLineSaysMedianAndLargestOrThatNothingPaired) {
    EXPECT_EQ(GapLine(FourEvents(), Identity),
              "Gap photo - trigger: median 0.30 s, largest 1.20 s");
    RunMatching none = FourEvents();
    // Without a pair there are no gaps, and the summary is empty rather than zero.
    none.eventOfPhoto = {-1, -1, -1, -1};
    EXPECT_FALSE(SummarizeGaps(GapsOf(none)));
    EXPECT_EQ(GapLine(none, Identity), "Gap photo - trigger: no photo paired");
    // A translation may put the two values in another order: %1 is the median and %2 the largest
    // gap, wherever they stand in the text.
    EXPECT_EQ(GapLine(FourEvents(), [](const QString&) { return QStringLiteral("%2|%1"); }),
              "1.20|0.30");
}

TEST(Matching, EventPositionsComeFromTheNamedColumns) {
    TriggerTable table;
    // The headings are matched without regard to case. A row with an unusable position keeps an
    // empty entry, so an index into the result is still the event's index.
    FillTable(table, {{"Counter", "LATITUDE", "longitude"},
                      {"1", "47.5", "9.25"},
                      {"2", "north", "9.5"},
                      {"3", "91", "9.5"},
                      {"4", "-47.5", "-9.25"}});
    const auto positions = EventPositions(table);
    ASSERT_TRUE(positions);
    ASSERT_EQ(positions->size(), 4u);
    ASSERT_TRUE((*positions)[0]);
    EXPECT_DOUBLE_EQ((*positions)[0]->longitude, 9.25);
    EXPECT_DOUBLE_EQ((*positions)[0]->latitude, 47.5);
    EXPECT_FALSE((*positions)[1]) << "not a number";
    EXPECT_FALSE((*positions)[2]) << "beyond the pole";
    ASSERT_TRUE((*positions)[3]);
    EXPECT_DOUBLE_EQ((*positions)[3]->longitude, -9.25);
    // A missing column gives no list at all, unlike a bad cell, which empties only its own entry.
    FillTable(table, {{"Counter", "Latitude"}, {"1", "47.5"}});
    EXPECT_FALSE(EventPositions(table));
}

// Counts the pixels that match the colour exactly, so edge pixels blended by smoothing are left
// out. The lines are read as QRgb, which needs an image of 32 bits per pixel with opaque pixels.
int PixelsOf(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += line[x] == colour.rgb() ? 1 : 0;
    }
    return count;
}

TEST(MatchingPlot, RendersAllThreeKindsInTheirColours) {
    // One point per event, at the corners of a small rectangle, so the map has extent in both
    // directions.
    const std::vector<std::optional<GeoPoint>> positions{
        GeoPoint{9.1, 47.6}, GeoPoint{9.1, 47.61}, GeoPoint{9.11, 47.61}, GeoPoint{9.11, 47.6}};
    const MatchingPlot plot(FourEvents(), positions, Identity);
    const QImage image = plot.Render(QSize(1600, 1000));
    EXPECT_EQ(image.size(), QSize(1600, 1000));
    EXPECT_GT(PixelsOf(image, MatchingPlot::PairedColour()), 100);
    EXPECT_GT(PixelsOf(image, MatchingPlot::TriggerWithoutPhotoColour()), 100);
    EXPECT_GT(PixelsOf(image, MatchingPlot::PhotoWithoutTriggerColour()), 100);
    // Nothing unpaired, nothing in the colours of the unpaired but the legend.
    RunMatching clean = FourEvents();
    // Each photo now lies exactly on its own trigger. The counts are compared with the first
    // picture and not with zero, because the legend still shows both colours.
    clean.photoMs = {10'000, 11'000, 12'000, 13'000};
    clean.eventOfPhoto = {0, 1, 2, 3};
    const QImage cleanImage = MatchingPlot(clean, positions, Identity).Render(QSize(1600, 1000));
    EXPECT_LT(PixelsOf(cleanImage, MatchingPlot::TriggerWithoutPhotoColour()),
              PixelsOf(image, MatchingPlot::TriggerWithoutPhotoColour()));
    EXPECT_LT(PixelsOf(cleanImage, MatchingPlot::PhotoWithoutTriggerColour()),
              PixelsOf(image, MatchingPlot::PhotoWithoutTriggerColour()));
}

// A photo without a date lies days away: it is counted, not drawn, so that the
// flight keeps its width on the timeline.
TEST(MatchingPlot, APhotoFarFromTheFlightIsLeftOutOfTheTimeline) {
    RunMatching far = FourEvents();
    // 700000 days before the epoch, in milliseconds. The product is about -6 * 10^13, so it needs
    // 64-bit arithmetic.
    far.photoMs[3] = -700000LL * 86'400'000;
    const QImage image = MatchingPlot(far, std::nullopt, Identity).Render(QSize(1600, 1000));
    const QImage near =
        MatchingPlot(FourEvents(), std::nullopt, Identity).Render(QSize(1600, 1000));
    EXPECT_LT(PixelsOf(image, MatchingPlot::PhotoWithoutTriggerColour()),
              PixelsOf(near, MatchingPlot::PhotoWithoutTriggerColour()));
    // If the far photo stretched the time axis, the paired marks would be squeezed together and
    // their pixel count would change.
    EXPECT_EQ(PixelsOf(image, MatchingPlot::PairedColour()),
              PixelsOf(near, MatchingPlot::PairedColour()));
}

TEST(MatchingPlot, DrawsWithoutPositionsAndWithNothingAtAll) {
    const QImage noMap = MatchingPlot(FourEvents(), std::nullopt, Identity).Render(QSize(800, 500));
    EXPECT_GT(PixelsOf(noMap, MatchingPlot::PairedColour()), 0);
    // With no events and no photos there is no time span to scale by; the picture must still come
    // out in the size asked for.
    const QImage empty =
        MatchingPlot(RunMatching{}, std::nullopt, Identity).Render(QSize(300, 200));
    EXPECT_EQ(empty.size(), QSize(300, 200));
}

// The start counter check's candidates in a strip on the right, the clearly
// best one's bar in the paired colour; with none clearly best, all grey.
TEST(MatchingPlot, ShowsTheStartCheckCandidatesWithTheBestInThePairedColour) {
    StartCheck::Result check;
    check.signal = StartCheck::Signal::PhotoPositions;
    for (int event = 0; event < 4; ++event) {
        StartCheck::Candidate candidate;
        candidate.event = event;
        candidate.counter = 101 + event;
        candidate.named = event == 1;
        // Candidate 2 fits at 3 m, the others at 25, 26 and 28 m. The named one is candidate 1, so
        // best and named differ.
        candidate.medianMetres = event == 2 ? 3.0 : 25.0 + event;
        check.candidates.push_back(candidate);
    }
    check.named = 1;
    // Counts only in the lower right part, x from 1330 and y from 500, so that the paired colour
    // of the timeline and the legend does not enter.
    const auto stripPixels = [](const QImage& image) {
        return PixelsOf(image.copy(QRect(1330, 500, 270, 500)), MatchingPlot::PairedColour());
    };
    check.best = 2;
    check.verdict = StartCheck::Verdict::OtherFitsBetter;
    const QImage better =
        MatchingPlot(FourEvents(), std::nullopt, Identity, check).Render(QSize(1600, 1000));
    // The medians stay as they were: the bar's colour must follow the check's conclusion, not the
    // smallest value.
    check.best = -1;
    check.verdict = StartCheck::Verdict::CannotTell;
    const QImage unsure =
        MatchingPlot(FourEvents(), std::nullopt, Identity, check).Render(QSize(1600, 1000));
    const QImage without =
        MatchingPlot(FourEvents(), std::nullopt, Identity).Render(QSize(1600, 1000));
    EXPECT_GT(stripPixels(better), 20);
    EXPECT_EQ(stripPixels(unsure), 0);
    // The strip is still drawn when nothing is clearly best, so the picture differs from one made
    // without a check.
    EXPECT_NE(unsure, without);
}

// The shipped German texts, as the language file pairs them.
TextLookup GermanLookup() {
    // Shared with the returned function, which outlives this call and may be copied.
    auto texts = std::make_shared<std::map<QString, QString>>();
    QFile file(QStringLiteral(QUINDLE_GERMAN_FILE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QStringLiteral(" = "));
        // The text before the first " = " is the key and the rest its translation; trimming also
        // drops a carriage return. Lines without the separator, or with nothing before it, are
        // skipped.
        if (equals > 0)
            (*texts)[line.left(equals)] = line.mid(equals + 3).trimmed();
    }
    return [texts](const QString& text) {
        const auto found = texts->find(text);
        // A text missing from the file comes back in English, so a gap in the translation does not
        // stop the drawing.
        return found == texts->end() ? text : found->second;
    };
}

// Twenty-one candidates, the named one in the middle, a long verdict: in English
// and German, at the size quindle-cli draws and at the window's, every text of
// the strip lies whole in its own place, apart from the others, and readable.
TEST(MatchingPlot, TheStartCheckStripKeepsEveryTextWholeAndApart) {
    StartCheck::Result check;
    check.signal = StartCheck::Signal::Timing;
    check.tauSeconds = 1;
    // Runs from kReach events before the named one to kReach after it, both ends included, so the
    // count is 2 * kReach + 1.
    for (int event = 0; event <= 2 * StartCheck::kReach; ++event) {
        StartCheck::Candidate candidate;
        candidate.event = event;
        candidate.counter = 245 + event;
        candidate.named = event == StartCheck::kReach;
        // The last candidate has 31 photos within the limit, the others between 20 and 26, for
        // example 26 for event 13. That makes the best one the candidate farthest from the named
        // one.
        candidate.withinTau = event == 2 * StartCheck::kReach ? 31 : 20 + event % 7;
        check.candidates.push_back(candidate);
    }
    check.named = StartCheck::kReach;
    check.best = 2 * StartCheck::kReach;
    check.verdict = StartCheck::Verdict::OtherFitsBetter;
    for (const auto& [language, lookup] :
         {std::pair<const char*, TextLookup>{"English", Identity}, {"German", GermanLookup()}}) {
        for (const QSize size : {QSize(1600, 1000), QSize(1100, 700)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            const MatchingPlot plot(FourEvents(), std::nullopt, lookup, check);
            const MatchingPlot::Panels panels = plot.LayOutPanels(QRectF(QPointF(0, 0), size));
            // Gives the rectangles without painting, so they can be compared with the texts
            // directly.
            const auto layout = plot.LayOutStartCheck(panels.pixelSize, panels.startCheck);
            // Readable at the size quindle-cli draws; the window's picture is
            // smaller, and whole texts matter more there than their size.
            if (size.height() >= 1000) {
                EXPECT_GE(layout.pixelSize, 9);
            }
            QFont font;
            font.setPixelSize(layout.pixelSize);
            const QFontMetricsF regular(font);
            // The regular metrics were taken before this change and keep the regular weight, so
            // both are at hand below.
            font.setBold(true);
            const QFontMetricsF bold(font);
            // Wraps the text at the room's width with practically no limit in height, then
            // compares the height it needs. Half a pixel is allowed for rounding.
            const auto fitsWrapped = [&](const QRectF& room, const QString& text) {
                return regular.boundingRect(QRectF(0, 0, room.width(), 1e6), Qt::TextWordWrap, text)
                           .height() <= room.height() + 0.5;
            };
            EXPECT_TRUE(panels.startCheck.contains(layout.frame));
            EXPECT_TRUE(panels.startCheck.contains(layout.caption));
            // From top to bottom the strip holds the verdict, the rows and, below the frame, the
            // caption; none may reach into the next.
            EXPECT_LE(layout.frame.bottom(), layout.caption.top());
            EXPECT_TRUE(fitsWrapped(layout.caption, plot.StartCheckCaption()));
            EXPECT_TRUE(fitsWrapped(layout.verdict, StartCheckVerdict(check, lookup)));
            ASSERT_EQ(layout.rows.size(), check.candidates.size());
            EXPECT_LE(layout.verdict.bottom(), layout.rows.front().label.top());
            for (size_t i = 0; i < layout.rows.size(); ++i) {
                const auto& row = layout.rows[i];
                const StartCheck::Candidate& candidate = check.candidates[i];
                // Measured in bold, usually the wider weight, so the text fits whether or not its
                // row is emphasized.
                EXPECT_GE(row.label.width(),
                          bold.horizontalAdvance(plot.CandidateLabel(candidate)));
                EXPECT_GE(row.signal.width(),
                          bold.horizontalAdvance(CandidateSignal(check, candidate, lookup)));
                // Label, bar and signal text stand from left to right with a gap between them, and
                // the bar must keep some width however long the texts are.
                EXPECT_LT(row.label.right(), row.bar.left());
                EXPECT_GT(row.bar.width(), 0);
                EXPECT_LT(row.bar.right(), row.signal.left());
                EXPECT_LE(row.signal.right(), layout.frame.right());
                EXPECT_LE(row.label.bottom(), layout.frame.bottom());
                // The last row has no row below it; its lower edge is held by the frame check
                // above.
                if (i + 1 < layout.rows.size()) {
                    EXPECT_LE(row.label.bottom(), layout.rows[i + 1].label.top());
                }
            }
        }
    }
}

} // namespace
