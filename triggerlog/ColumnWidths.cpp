#include "ColumnWidths.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

// Measuring every cell of a large log one by one is slow. Most cells are numbers
// and times that differ only in their digits, and in a font whose figures all
// have the same advance such texts have the same width. So texts are measured
// once per shape, a shape being the text with every digit read as "0".
class TextWidthCache {
public:
    explicit TextWidthCache(const QFont& font) : metrics_(font) {
        const int zero = metrics_.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit)
            if (metrics_.horizontalAdvance(QLatin1Char(digit)) != zero)
                tabularFigures_ = false;
    }

    int Width(std::string_view text) {
        if (!tabularFigures_)
            return Measure(text);
        const uint64_t key = ShapeKey(text);
        const auto found = widths_.find(key);
        if (found != widths_.end())
            return found->second;
        const int width = Measure(text);
        widths_.emplace(key, width);
        return width;
    }

private:
    int Measure(std::string_view text) const {
        return metrics_.horizontalAdvance(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }

    static uint64_t ShapeKey(std::string_view text) {
        uint64_t hash = 1469598103934665603ull ^ text.size();
        for (unsigned char c : text) {
            hash ^= (c >= '1' && c <= '9') ? '0' : c;
            hash *= 1099511628211ull;
        }
        return hash;
    }

    QFontMetrics metrics_;
    bool tabularFigures_ = true;
    std::unordered_map<uint64_t, int> widths_;
};

} // namespace

std::vector<int> MeasureColumnWidths(const TriggerTableData& table, const QFont& font) {
    TextWidthCache cache(font);
    std::vector<int> widths(static_cast<size_t>(table.ColCount()), 0);
    for (int c = 0; c < table.ColCount(); ++c) {
        int widest = 0;
        for (int r = 0; r < table.RowCount(); ++r)
            widest = std::max(widest, cache.Width(table.Cell(c, r)));
        widths[static_cast<size_t>(c)] = widest + 10;
    }
    return widths;
}
