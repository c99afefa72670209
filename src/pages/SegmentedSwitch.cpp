#include "pages/SegmentedSwitch.h"

#include "pages/PageKit.h"
#include "ui/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace pagekit {

namespace {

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

} // namespace pagekit
