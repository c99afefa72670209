#pragma once

#include "ui/GlassSurfaceLook.h"

#include <QColor>
#include <QWidget>

#include <optional>

// The glass card. No Linux desktop offers a system glass, and Qt Widgets cannot blur what lies behind
// a window, so the card shows a near-opaque material fill with a gradient hairline and a soft shadow,
// or, under Reduce Transparency or Increase Contrast, an opaque fill with a plain border.
class GlassSurface : public QWidget {
    Q_OBJECT
public:
    explicit GlassSurface(qreal cornerRadius = 14, bool prominent = true, std::optional<QColor> tint = std::nullopt,
                          bool interactive = false, QWidget* parent = nullptr);

    looks::GlassSurfaceLook currentLook() const;
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMargins shadowMargins() const;

    qreal m_cornerRadius;
    bool m_prominent;
    std::optional<QColor> m_tint;
    bool m_interactive;
};
