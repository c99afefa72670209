#pragma once

#include "ui/SecondaryButton.h"

#include <optional>

// The selectable choice card of the download and converter pages: a radio mark, a title with an
// optional subtitle and an optional badge, on a secondary button without padding of its own. A
// selected card shows the filled dot and a 0.4 outline and is announced as selected.
class ChoiceCard : public SecondaryButton {
    Q_OBJECT
public:
    ChoiceCard(const QString& title, const std::optional<QString>& subtitle, const std::optional<QString>& badge,
               bool selected, std::function<void()> action, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QString title() const { return m_title; }

    // Title and subtitle wrap to the card's width (never cut off): the card's height follows its width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    QSize labelSizeHint() const override;
    void paintLabel(QPainter& painter, const QRectF& area, const QColor& color) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Room left for the texts in a label area of this width, and the height they take there.
    qreal reservedWidth() const; // padding, radio mark and badge
    qreal textWidth(qreal labelWidth) const;
    qreal textHeight(qreal width) const;

    QString m_title;
    std::optional<QString> m_subtitle;
    std::optional<QString> m_badge;
    bool m_selected;
    std::function<void()> m_action;
};
