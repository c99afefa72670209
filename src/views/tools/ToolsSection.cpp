/*
 * Lets one widget come and go by animating a single number, m_progress, between 0 and 1.
 * setShown(), dismissContent() and showLeaving() set the state and hand over to animateTo(), which
 * either jumps to the target or runs the animation. Each new value reaches apply(), and the size
 * hints scale the height by it, so the parent's layout moves what follows. A leaving widget is
 * hidden first, and paintEvent() draws the picture taken of it. Both ways end in finished(), which
 * emits left() once the place is closed.
 */
#include "views/tools/ToolsSection.h"

#include "ui/AccessibilitySettings.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int kDurationMs = 220;

} // namespace

ToolsSection::ToolsSection(Entrance entrance, QWidget* parent)
    : QWidget(parent), m_entrance(entrance), m_animation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_animation->setDuration(kDurationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        apply();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &ToolsSection::finished);
    QWidget::setVisible(false);
}

void ToolsSection::setContent(QWidget* content)
{
    if (m_content) {
        m_content->removeEventFilter(this);
        m_content->deleteLater();
    }
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    content->installEventFilter(this);
    content->setVisible(m_shown);
    apply();
}

bool ToolsSection::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

bool ToolsSection::motionAllowed() const
{
    // Nothing to watch on a page that is not on screen (another tool's page, a closed window).
    return !AccessibilitySettings::shared().reduceMotion() && parentWidget() && parentWidget()->isVisible();
}

void ToolsSection::setShown(bool shown, bool animated)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    animated = animated && motionAllowed();
    if (shown) {
        m_picture = QPixmap();
        if (m_content) {
            m_content->show();
            if (animated && !m_content->graphicsEffect())
                m_content->setGraphicsEffect(new QGraphicsOpacityEffect(m_content));
        }
    } else if (m_content) {
        // The section itself goes at once (focus, accessibility and tests see the end state); a picture of
        // it is what leaves.
        if (animated && m_content->isVisible() && m_content->height() > 0) {
            // The opacity effect has to go before grab(), because paintEvent() fades the picture
            // itself. With an effect left at 0.4, the picture would be drawn at 0.4 × 0.4 = 0.16
            // and the fade would jump.
            m_content->setGraphicsEffect(nullptr);
            m_picture = m_content->grab();
            m_pictureHeight = m_content->height();
        }
        m_content->hide();
    }
    animateTo(shown ? 1.0 : 0.0, animated);
}

// setShown() takes the picture while the content still exists, so the fade can go on after the
// deletion. If the section was already away, setShown() returns early and just the content is
// dropped.
void ToolsSection::dismissContent(bool animated)
{
    setShown(false, animated);
    if (m_content) {
        m_content->removeEventFilter(this);
        m_content->deleteLater();
        m_content = nullptr;
    }
}

void ToolsSection::showLeaving(QWidget* leaving)
{
    m_shown = false;
    // Starts from fully open, as if the picture had stood here all along; the place then closes
    // from the picture's height.
    m_progress = 1.0;
    const bool animated = motionAllowed() && leaving->isVisible() && leaving->height() > 0;
    if (animated) {
        m_picture = leaving->grab();
        m_pictureHeight = leaving->height();
    }
    animateTo(0.0, animated);
}

void ToolsSection::animateTo(qreal target, bool animated)
{
    // Stopping midway does not emit the animation's finished signal, so an interrupted change is
    // not reported as done. The new run starts at the current progress: reversed at 0.4, it goes
    // from 0.4 to the target in the full 220 ms.
    m_animation->stop();
    if (!animated || qFuzzyCompare(m_progress, target)) {
        m_progress = target;
        apply();
        finished();
        return;
    }
    QWidget::setVisible(true);
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->start();
}

void ToolsSection::finished()
{
    if (m_content) {
        if (m_shown && m_content->graphicsEffect())
            m_content->setGraphicsEffect(nullptr);
    }
    if (!m_shown) {
        m_picture = QPixmap();
        QWidget::setVisible(false);
        updateGeometry();
        Q_EMIT left();
    } else {
        QWidget::setVisible(true);
        apply();
    }
}

int ToolsSection::contentHeight(int width) const
{
    if (m_content && m_shown) {
        const int natural =
            m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
        return std::max(natural, m_content->minimumSizeHint().height());
    }
    return m_pictureHeight;
}

// With a content height of 120 and a progress of 0.5, the offset is 30 and the place is 60 tall,
// so the top 30 pixels of the card show.
qreal ToolsSection::slideOffset() const
{
    if (m_entrance != Entrance::fromBottom)
        return 0.0;
    // The card rises from the bottom edge of its place: half its height below, where the growing place
    // starts to show it.
    return (1.0 - m_progress) * 0.5 * contentHeight(width());
}

int ToolsSection::heightForWidth(int width) const
{
    return static_cast<int>(std::lround(contentHeight(width) * m_progress));
}

QSize ToolsSection::sizeHint() const
{
    const int width = m_content ? m_content->sizeHint().width() : 0;
    return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

QSize ToolsSection::minimumSizeHint() const
{
    const int width = m_content ? m_content->minimumSizeHint().width() : 0;
    return {std::max(width, 0), heightForWidth(this->width() > 0 ? this->width() : width)};
}

void ToolsSection::apply()
{
    if (m_content && m_shown) {
        m_content->setGeometry(0, static_cast<int>(std::lround(slideOffset())), width(), contentHeight(width()));
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect()))
            effect->setOpacity(m_progress);
    }
    // Each step has to tell the parent's layout that the hints changed; without this the place
    // would keep its old height while the content fades.
    updateGeometry();
    update();
}

bool ToolsSection::eventFilter(QObject* watched, QEvent* event)
{
    // The section's own height changed (a block came or went): the place follows it.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        apply();
    return QWidget::eventFilter(watched, event);
}

void ToolsSection::resizeEvent(QResizeEvent* event)
{
    // The content is only moved here. Calling apply() would ask the parent's layout for another
    // pass in answer to the resize it has just made.
    QWidget::resizeEvent(event);
    if (m_content && m_shown)
        m_content->setGeometry(0, static_cast<int>(std::lround(slideOffset())), width(), contentHeight(width()));
}

void ToolsSection::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull() || m_shown)
        return;
    QPainter painter(this);
    painter.setOpacity(m_progress);
    painter.drawPixmap(QPointF(0, slideOffset()), m_picture);
}
