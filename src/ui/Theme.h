#pragma once

#include "ui/TextStyle.h"
#include "ui/TextStyleMetrics.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>

// The window's colour scheme and the colours and fonts every view draws with. Light and dark are our
// own two palettes on the Fusion style; the scheme never follows the desktop.
class Theme : public QObject {
    Q_OBJECT
public:
    static Theme& shared();

    bool isDark() const { return m_dark; }
    // Switches the scheme and installs its palette on the application at once.
    void setDark(bool dark);
    // "dark" gives the dark scheme; any other value, the empty text included, the light one.
    static bool isDarkAppearance(const QString& appearance) { return appearance == QLatin1String("dark"); }

    static QPalette palette(bool dark);

    // The adaptive primary label colour (dark on light, light on dark), optionally at an opacity.
    QColor primary(qreal opacity = 1.0) const { return primary(m_dark, opacity); }
    static QColor primary(bool dark, qreal opacity = 1.0);
    QColor secondaryText() const { return primary(0.56); }
    QColor tertiaryText() const { return primary(0.3); }
    QColor controlBackground() const { return controlBackground(m_dark); }
    static QColor controlBackground(bool dark);
    QColor windowBackground() const { return windowBackground(m_dark); }
    static QColor windowBackground(bool dark);
    // The opaque stand-in for the regular material (Qt Widgets cannot blur what lies behind).
    QColor material(qreal opacity = 1.0) const;
    QColor blue(qreal opacity = 1.0) const;

    static TextStyleMetrics metrics(TextStyle style);
    // The DejaVu font for a text style, optionally at another weight.
    static QFont font(TextStyle style);
    static QFont font(TextStyle style, QFont::Weight weight);
    // A font of an explicit pixel size (for the few places that give sizes directly).
    static QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
    static QString familyName();

Q_SIGNALS:
    void changed();

private:
    Theme() = default;
    bool m_dark = false;
};
