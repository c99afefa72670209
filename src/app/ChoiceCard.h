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

protected:
    QSize labelSizeHint() const override;
    void paintLabel(QPainter& painter, const QRectF& area, const QColor& color) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::optional<QString> m_subtitle;
    std::optional<QString> m_badge;
    bool m_selected;
    std::function<void()> m_action;
};
