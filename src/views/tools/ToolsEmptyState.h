#pragma once

#include "tools/VideoTool.h"

#include <QWidget>

class AnimatedValue;
class PrimaryButton;
class QLabel;

// The invitation of a tool page without input: an illustration of a video card with the tool's badge,
// a title, a hint and the choose button. The illustration grows a little while the pointer is over the
// empty state (not under Reduce Motion).
class ToolsEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit ToolsEmptyState(VideoTool tool, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    QLabel* hint() const { return m_hint; }
    PrimaryButton* chooseButton() const { return m_choose; }
    bool isHovering() const { return m_hovering; }
    // The illustration's scale now (1 at rest, 1.025 while hovered; follows the easing).
    qreal illustrationScale() const;

Q_SIGNALS:
    void chooseRequested();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    QWidget* m_illustration;
    QLabel* m_title;
    QLabel* m_hint;
    PrimaryButton* m_choose;
    AnimatedValue* m_hover;
    bool m_hovering = false;
};
