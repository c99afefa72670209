// The page building blocks that lay out a symbol beside text.
#include "pages/PageKit.h"
#include "pages/SymbolLabel.h"
#include "ui/Theme.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The vertical middle of the ink (pixels that differ from the background) inside one column range of a
// picture, or nothing when the range is blank.
std::optional<qreal> inkMiddle(const QImage& image, int left, int right, int top, int bottom)
{
    const QRgb background = image.pixel(0, 0);
    int first = -1;
    int last = -1;
    for (int y = qMax(0, top); y < qMin(image.height(), bottom); ++y) {
        for (int x = qMax(0, left); x < qMin(image.width(), right); ++x) {
            if (qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 60) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    if (first < 0)
        return std::nullopt;
    return (first + last) / 2.0;
}

struct RowCase {
    const char* name;
    const char* symbol;
    TextStyle style;
};

} // namespace

TEST(PageKitTest, SymbolSitsOnTheMiddleOfTheFirstTextLine)
{
    const RowCase cases[] = {
        {"settings row", "circle.lefthalf.filled", TextStyle::callout},
        {"notice", "info.circle", TextStyle::callout},
        {"error label", "exclamationmark.circle", TextStyle::callout},
        {"small error", "exclamationmark.circle", TextStyle::caption},
        {"body text", "checkmark.circle", TextStyle::body},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Capitals without descenders: their middle is the middle a reader sees. The second run wraps
        // onto a second line, which must not pull the symbol down.
        const QString line = QStringLiteral("HHHH HHHH HHHH");
        pagekit::SymbolLabel label(QString::fromLatin1(c.symbol), line + QStringLiteral(" ") + line,
                                   Theme::font(c.style), pagekit::Tone::primary);
        label.setAutoFillBackground(true);
        const int oneLineWidth = QFontMetrics(Theme::font(c.style)).horizontalAdvance(line) + 60;
        // Taller than the text, as in a row beside a taller control.
        label.resize(oneLineWidth, label.heightForWidth(oneLineWidth) + 10);
        const QImage image = label.grab().toImage();
        const QRect text = label.label()->geometry();
        ASSERT_GT(text.left(), 4);
        const int lineHeight = QFontMetrics(Theme::font(c.style)).height();
        ASSERT_GE(text.height(), 2 * lineHeight - 2) << "the text should wrap to two lines";

        const std::optional<qreal> symbol = inkMiddle(image, 0, text.left() - 1, 0, image.height());
        // The first line is the upper half of the two lines of ink.
        const std::optional<qreal> textMiddle = inkMiddle(image, text.left(), image.width(), 0, image.height());
        ASSERT_TRUE(textMiddle.has_value());
        const std::optional<qreal> firstLine = inkMiddle(image, text.left(), image.width(), 0, qRound(*textMiddle));
        ASSERT_TRUE(symbol.has_value());
        ASSERT_TRUE(firstLine.has_value());
        EXPECT_NEAR(*symbol, *firstLine, 1.0);
    }
}
