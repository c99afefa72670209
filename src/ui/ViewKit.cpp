/*
 * Builds the small widgets and layouts that views are put together from. Label and divider colours
 * are set as palette roles, not fixed colours, so they follow when Theme::setDark installs another
 * palette. A widget made with a parent belongs to it; without one the caller must give it an
 * owner.
 */
#include "ui/ViewKit.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace viewkit {

void setTone(QWidget* widget, Tone tone)
{
    switch (tone) {
    case Tone::primary:
        widget->setForegroundRole(QPalette::WindowText);
        break;
    case Tone::secondary:
        widget->setForegroundRole(QPalette::PlaceholderText);
        break;
    case Tone::tertiary:
        widget->setForegroundRole(QPalette::Dark);
        break;
    }
}

// The format is set before the text, so the label never examines the value for markup.
QLabel* text(const QString& value, const QFont& font, Tone tone, QWidget* parent)
{
    auto* made = new QLabel(parent);
    made->setTextFormat(Qt::PlainText);
    made->setText(value);
    made->setFont(font);
    setTone(made, tone);
    return made;
}

// Works on its own copy of the font and replaces any spacing it had, including that from
// Theme::font.
QFont tracked(QFont font, qreal tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QLabel* wrappingText(const QString& value, const QFont& font, Tone tone, QWidget* parent)
{
    QLabel* made = text(value, font, tone, parent);
    // Word wrap gives the label a height for its width; the layouts ask for it, so the text keeps its
    // full height at any width.
    made->setWordWrap(true);
    return made;
}

// A layout built on an owner becomes that widget's layout, and a widget can have just one. With a
// null owner it can be nested in another layout.
QVBoxLayout* column(QWidget* owner, int spacing, const QMargins& margins)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(QWidget* owner, int spacing, const QMargins& margins)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    line->setFixedHeight(1);
    return line;
}

// "Cut & Paste" becomes "Cut && Paste". Apply it once only, since a second pass would double the
// signs again.
QString actionTitle(const QString& text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace viewkit
