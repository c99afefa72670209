/*
 * Holds the one light or dark scheme the interface draws with and turns it into colours, a palette
 * and fonts. The static colour functions take the scheme as an argument, while the members use the
 * stored flag, so a palette can be built for either scheme without switching. setDark stores the
 * flag, installs the palette and then signals, in that order. Fonts follow a separate path: a text
 * style picks its row in the metrics table, and that row sets the size, weight and spacing.
 */
#include "ui/Theme.h"

#include <QApplication>

#include <array>

// Created on the first call and never deleted, so the reference stays valid for the life of the
// process, even during static destruction.
Theme& Theme::shared()
{
    static Theme* instance = new Theme();
    return *instance;
}

// The palette is installed even when the scheme stays the same, so a first call with false still
// replaces the default palette. The signal goes out only on a real change, after flag and palette
// are set, so a listener that reads colours gets the new ones.
void Theme::setDark(bool dark)
{
    const bool changedScheme = dark != m_dark;
    m_dark = dark;
    // Without a QApplication there is no palette to set; the flag and the signal still work then.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(palette(dark));
    if (changedScheme)
        Q_EMIT changed();
}

QColor Theme::primary(bool dark, qreal opacity)
{
    QColor c = dark ? QColor(245, 245, 247) : QColor(29, 29, 31);
    // The clamp brings an opacity outside the range to its nearest end, for example 1.4 to 1.0.
    c.setAlphaF(static_cast<float>(qBound(0.0, opacity, 1.0)));
    return c;
}

QColor Theme::controlBackground(bool dark)
{
    return dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
}

QColor Theme::windowBackground(bool dark)
{
    return dark ? QColor(44, 44, 46) : QColor(236, 236, 236);
}

// The opacity is passed on as it is, without the clamp primary has, so callers keep it within 0 to
// 1.
QColor Theme::material(qreal opacity) const
{
    QColor c = m_dark ? QColor(38, 38, 40) : QColor(245, 245, 245);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor Theme::blue(qreal opacity) const
{
    QColor c = m_dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

namespace {

// Lays a translucent colour over one taken as opaque and returns the opaque result. In the light
// scheme the primary red of 29 at 0.56 over the window's 236 gives 29 * 0.56 + 236 * 0.44, about
// 120.
QColor blend(const QColor& top, const QColor& bottom)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

} // namespace

QPalette Theme::palette(bool dark)
{
    const QColor window = windowBackground(dark);
    const QColor base = controlBackground(dark);
    const QColor text = primary(dark);
    const QColor secondary = blend(primary(dark, 0.56), window);
    const QColor disabledText = blend(primary(dark, 0.3), window);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, blend(primary(dark, 0.035), base));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, blend(primary(dark, 0.045), window));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
    // viewkit::setTone reads this role for secondary text and Dark for tertiary text, and
    // viewkit::divider reads Mid, so a change to these three also changes the labels and
    // hairlines.
    p.setColor(QPalette::PlaceholderText, secondary);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Light, blend(primary(dark, 0.02), window));
    p.setColor(QPalette::Midlight, blend(primary(dark, 0.06), window));
    p.setColor(QPalette::Mid, blend(primary(dark, 0.16), window));
    p.setColor(QPalette::Dark, blend(primary(dark, 0.3), window));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // The tint is the primary label colour: selection follows the text colour, not a system accent.
    p.setColor(QPalette::Highlight, blend(primary(dark, 0.12), window));
    p.setColor(QPalette::HighlightedText, text);
    p.setColor(QPalette::Link, text);
    p.setColor(QPalette::LinkVisited, text);
    // setColor without a group fills all groups, so this loop has to come after the general
    // colours or they would overwrite the disabled ones.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

TextStyleMetrics Theme::metrics(TextStyle style)
{
    // The style's enum value is the index, so the rows must keep the order of TextStyle, and a new
    // style needs its row at the same position and a larger array size.
    static constexpr std::array<TextStyleMetrics, 11> kStyles{{
        {26, QFont::Normal, 0.2},    // largeTitle
        {22, QFont::Normal, -0.1},   // title
        {17, QFont::Normal, -0.2},   // title2
        {15, QFont::Normal, -0.1},   // title3
        {13, QFont::DemiBold, -0.1}, // headline
        {13, QFont::Normal, -0.1},   // body
        {12, QFont::Normal, 0.0},    // callout
        {11, QFont::Normal, 0.0},    // subheadline
        {10, QFont::Normal, 0.0},    // footnote
        {10, QFont::Normal, 0.0},    // caption
        {10, QFont::Normal, 0.06},   // caption2
    }};
    return kStyles[static_cast<size_t>(style)];
}

QString Theme::familyName()
{
    return QStringLiteral("DejaVu Sans");
}

QFont Theme::systemFont(int pixelSize, QFont::Weight weight)
{
    QFont f(familyName());
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont Theme::font(TextStyle style)
{
    return font(style, metrics(style).weight);
}

// The given weight replaces only the table's weight; size and spacing still come from the style.
// For largeTitle that means 26 pixels with 0.2 pixels added after each letter.
QFont Theme::font(TextStyle style, QFont::Weight weight)
{
    const TextStyleMetrics s = metrics(style);
    QFont f = systemFont(s.pixelSize, weight);
    if (s.tracking != 0.0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, s.tracking);
    return f;
}
