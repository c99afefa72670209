#include "pages/PageKit.h"

#include "ui/QuietSurface.h"
#include "ui/SymbolView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

namespace pagekit {

namespace {

SymbolView::Tone symbolTone(Tone tone)
{
    switch (tone) {
    case Tone::primary:
        return SymbolView::Tone::primary;
    case Tone::secondary:
        return SymbolView::Tone::secondary;
    case Tone::tertiary:
        return SymbolView::Tone::tertiary;
    }
    return SymbolView::Tone::primary;
}

// One segment of a SegmentedSwitch: the chosen one stands on a raised control-coloured block with a
// hairline; the others are plain secondary text on the switch's faint track.
class SegmentButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 10};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::shared();
        const QRectF block = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            p.setPen(QPen(theme.primary(0.14), 1));
            p.setBrush(theme.controlBackground());
            p.drawRoundedRect(block.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        if (hasFocus()) {
            p.setPen(QPen(theme.primary(0.4), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(block.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        QFont f = font();
        f.setWeight(isChecked() ? QFont::DemiBold : QFont::Medium);
        p.setFont(f);
        p.setPen(isChecked() ? theme.primary(isEnabled() ? 1.0 : 0.4) : theme.secondaryText());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The track behind the segments.
class SegmentTrack : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::shared().primary(0.06));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    setToolTip(text);
    setAccessibleName(text);
    elide();
    updateGeometry();
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4, fontMetrics().height()};
}

QSize MiddleElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_full), fontMetrics().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideMiddle, qMax(0, contentsRect().width()));
    if (shown != QLabel::text())
        QLabel::setText(shown);
}

LineLimitedLabel::LineLimitedLabel(int lines, QWidget* parent) : QLabel(parent), m_lines(lines)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void LineLimitedLabel::setFullText(const QString& text)
{
    m_full = text;
    setAccessibleName(text);
    QLabel::setText(limited(qMax(1, contentsRect().width())));
    updateGeometry();
}

QString LineLimitedLabel::limited(int width) const
{
    const QFontMetrics metrics(font());
    QTextLayout layout(m_full, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QString shown;
    int count = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++count;
        if (count == m_lines) {
            const QString rest = m_full.mid(line.textStart());
            const QString last = metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
            shown += last;
            break;
        }
        shown += m_full.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return count == 0 ? m_full : shown;
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, qMax(1, width), 100000), Qt::TextWordWrap, limited(width));
    return qMin(bounds.height(), metrics.lineSpacing() * m_lines);
}

QSize LineLimitedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = qMin(metrics.horizontalAdvance(m_full), 420);
    return {width, heightForWidth(width)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("Wwwww…")), QFontMetrics(font()).height()};
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    const QString shown = limited(qMax(1, contentsRect().width()));
    if (shown != QLabel::text())
        QLabel::setText(shown);
}

SymbolLabel::SymbolLabel(const QString& symbol, const QString& value, const QFont& font, Tone tone, QWidget* parent)
    : QWidget(parent)
{
    QHBoxLayout* layout = row(this, 7);
    m_symbol = new SymbolView(symbol, font.pixelSize() > 0 ? font.pixelSize() : 13, this);
    m_symbol->setTone(symbolTone(tone));
    m_label = wrappingText(value, font, tone, this);
    // The symbol is centred on the text's first line (not on the top of the text, nor on all its lines):
    // its frame is as tall as that line, and a symbol taller than the line moves the text down instead.
    const int side = m_symbol->sizeHint().width();
    const int line = QFontMetrics(font).height();
    m_symbol->setFixedSize(side, qMax(side, line));
    if (side > line)
        m_label->setContentsMargins(0, (side - line) / 2, 0, 0);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addWidget(m_label, 1);
    setAccessibleName(value);
}

void SymbolLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSymbol();
}

void SymbolLabel::placeSymbol()
{
    // A row taller than the text (beside a taller control) centres the text in the label: follow its
    // first line there.
    const int textHeight =
        m_label->wordWrap() ? m_label->heightForWidth(m_label->width()) : m_label->sizeHint().height();
    const int lineTop = m_label->y() + qMax(0, (m_label->height() - textHeight) / 2) + m_label->contentsMargins().top();
    const int line = QFontMetrics(m_label->font()).height();
    m_symbol->move(m_symbol->x(), qMax(0, lineTop + (line - m_symbol->height()) / 2));
}

void SymbolLabel::setText(const QString& value)
{
    m_label->setText(value);
    setAccessibleName(value);
}

QString SymbolLabel::text() const
{
    return m_label->text();
}

SegmentedSwitch::SegmentedSwitch(const QStringList& segments, const QString& accessibleName, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    setAccessibleName(accessibleName);
    auto* outer = row(this, 0);
    auto* track = new SegmentTrack(this);
    outer->addWidget(track);
    QHBoxLayout* layout = row(track, 0, QMargins(1, 1, 1, 1));
    m_group->setExclusive(true);
    for (int i = 0; i < segments.size(); ++i) {
        auto* button = new SegmentButton(segments.at(i), track);
        button->setCheckable(true);
        button->setAccessibleName(segments.at(i));
        button->setAccessibleDescription(accessibleName);
        button->setFont(Theme::font(TextStyle::callout, QFont::Medium));
        button->setFocusPolicy(Qt::StrongFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(button, i);
        layout->addWidget(button);
    }
    // Reacts to the segment that became checked, whatever checked it: a pointer click, the keyboard, or
    // an accessibility action ("Press" clicks, "Toggle" only toggles). An exclusive group never unchecks
    // the checked segment, so a segment that is already on calls nothing.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && picked)
            picked(id);
    });
}

void SegmentedSwitch::setCurrent(int index)
{
    const QSignalBlocker blocker(m_group);
    if (QAbstractButton* button = m_group->button(index))
        button->setChecked(true);
}

int SegmentedSwitch::current() const
{
    return m_group->checkedId();
}

QPushButton* SegmentedSwitch::segment(int index) const
{
    return qobject_cast<QPushButton*>(m_group->button(index));
}

QuietSurface* card(qreal radius, QBoxLayout*& layout, bool vertical, int spacing, const QMargins& padding,
                   QWidget* parent)
{
    auto* surface = new QuietSurface(radius, false, parent);
    if (vertical)
        layout = new QVBoxLayout(surface);
    else
        layout = new QHBoxLayout(surface);
    // A resting card is the whole surface (its shadow is drawn outside it): the padding goes on the layout.
    layout->setContentsMargins(padding);
    layout->setSpacing(spacing);
    return surface;
}

QuietSurface* symbolTile(const QString& symbol, qreal pointSize, QFont::Weight weight, int side, qreal radius,
                         QWidget* parent)
{
    auto* tile = new QuietSurface(radius, false, parent);
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new SymbolView(symbol, pointSize, tile);
    icon->setWeight(weight);
    icon->setTone(SymbolView::Tone::secondary);
    layout->addWidget(icon, 0, Qt::AlignCenter);
    tile->setFixedSize(side, side);
    return tile;
}

QFont tracked(QFont font, qreal tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

void clear(QBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout())
            delete inner;
        delete item;
    }
}

} // namespace pagekit
