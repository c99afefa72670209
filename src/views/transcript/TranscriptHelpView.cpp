/*
 * Builds a fixed help page once, in the constructor: an icon tile, a heading, three numbered
 * steps, a rule and a closing note, stacked in one column inside the scroll area. label() makes
 * the texts and helpStep() the step rows; nothing is updated later by this code.
 */
#include "views/transcript/TranscriptHelpView.h"

#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "views/transcript/TranscriptBox.h"
#include "views/transcript/TranscriptPalette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Plain text format keeps Qt from reading markup in the string. A secondary label takes its colour
// from a palette role instead of a fixed colour.
QLabel* label(const QString& text, const QFont& font, QWidget* parent, bool secondary = false)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    if (secondary)
        l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

// The number in a soft red circle, then the step's text.
QLayout* helpStep(const QString& number, const QString& text, QWidget* parent)
{
    // The row has no owner until the caller passes it to addLayout(); its widgets belong to parent
    // from the start.
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    // The box paints 22 wide after its inset, and Qt caps a corner radius at half the side, so
    // 11.5 becomes 11 and the shape is a full circle.
    auto* circle = new TranscriptBox(11.5, &TranscriptPalette::softRed, nullptr, parent);
    circle->setFixedSize(23, 23);
    auto* circleLayout = new QVBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    auto* digit = label(number, Theme::font(TextStyle::caption, QFont::Bold), circle);
    QPalette p = digit->palette();
    p.setColor(QPalette::WindowText, TranscriptPalette::red());
    digit->setPalette(p);
    circleLayout->addWidget(digit, 0, Qt::AlignCenter);
    // Top alignment holds the circle beside the first line when the step's text wraps.
    row->addWidget(circle, 0, Qt::AlignTop);
    auto* words = label(text, Theme::font(TextStyle::callout), parent);
    words->setWordWrap(true);
    row->addWidget(words, 1, Qt::AlignTop);
    return row;
}

} // namespace

TranscriptHelpView::TranscriptHelpView(QWidget* parent) : QScrollArea(parent)
{
    // The content takes the viewport's width, so long labels wrap; without this they could be cut
    // off, as there is no horizontal scroll bar.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setBackgroundRole(QPalette::Window);

    auto* content = new QWidget(this);
    content->setBackgroundRole(QPalette::Window);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto* tile = new TranscriptBox(15, &TranscriptPalette::softRed, nullptr, content);
    tile->setFixedSize(54, 54);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new SymbolView(QStringLiteral("text.bubble.fill"), 26, tile);
    symbol->setColor(TranscriptPalette::red());
    tileLayout->addWidget(symbol, 0, Qt::AlignCenter);
    column->addWidget(tile, 0, Qt::AlignLeft);

    auto* heading = new QVBoxLayout();
    heading->setSpacing(5);
    auto* title =
        label(QStringLiteral("From captions to text"), Theme::font(TextStyle::title2, QFont::DemiBold), content);
    title->setWordWrap(true);
    heading->addWidget(title);
    heading->addWidget(label(QStringLiteral("Three quick steps"), Theme::font(TextStyle::callout), content, true));
    column->addLayout(heading);

    column->addLayout(helpStep(QStringLiteral("1"), QStringLiteral("Paste a YouTube video link"), content));
    column->addLayout(helpStep(QStringLiteral("2"), QStringLiteral("Choose an available caption language"), content));
    column->addLayout(helpStep(QStringLiteral("3"), QStringLiteral("Search, copy, or save the transcript"), content));

    auto* line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    // A plain HLine is drawn in the foreground role's colour, so Mid sets the colour of the rule.
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);

    auto* note = label(QStringLiteral("Automatic captions can contain mistakes. Videos without captions cannot be "
                                      "transcribed here."),
                       Theme::font(TextStyle::caption), content, true);
    note->setWordWrap(true);
    note->setObjectName(QStringLiteral("closingNote"));
    column->addWidget(note);
    // Takes up spare height, so the parts stay together at the top of a tall viewport.
    column->addStretch(1);
    // Comes after the layout is installed, as QScrollArea requires for the content to show
    // properly; the scroll area then owns the content.
    setWidget(content);
}
