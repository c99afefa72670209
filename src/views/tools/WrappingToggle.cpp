/*
 * Joins a QCheckBox without text to a separate wrapping label. An event filter on the label passes
 * left clicks on to the box, so the box alone holds the checked state and sends the signals. The
 * box's palette is set while building and again at each theme change.
 */
#include "views/tools/WrappingToggle.h"

#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace tooloptions {

using viewkit::Tone;

WrappingToggle::WrappingToggle(const QString& text, const QFont& font, QWidget* parent) : QWidget(parent)
{
    auto* layout = viewkit::row(this, 6);
    m_box = new QCheckBox(this);
    m_box->setAccessibleName(text);
    m_label = viewkit::wrappingText(text, font, Tone::primary, this);
    m_label->setBuddy(m_box);
    m_label->installEventFilter(this);
    // Fusion outlines the box in a darker shade of the window colour, which vanishes on a dark card; a
    // mid grey keeps the empty box visible there.
    auto outline = [this] {
        // Starting from the box's own palette leaves every role but Window as it was.
        QPalette palette = m_box->palette();
        palette.setColor(QPalette::Window, Theme::shared().isDark() ? QColor(150, 150, 150)
                                                                    : Theme::palette(false).color(QPalette::Window));
        m_box->setPalette(palette);
    };
    outline();
    connect(&Theme::shared(), &Theme::changed, this, outline);
    layout->addWidget(m_box, 0, Qt::AlignTop);
    layout->addWidget(m_label, 1);
}

bool WrappingToggle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease && m_box->isEnabled()) {
        auto* release = static_cast<QMouseEvent*>(event);
        // A press dragged off the text and let go outside it toggles nothing.
        if (release->button() == Qt::LeftButton && m_label->rect().contains(release->position().toPoint())) {
            // click() emits clicked() as a click on the box would; setChecked() would not.
            m_box->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tooloptions
