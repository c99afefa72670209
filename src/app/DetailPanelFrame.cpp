/*
 * Builds a column of title, scrolling content and foot bar, then lets the owner swap what the last
 * two hold. The constructor creates fixed containers with their own layouts, so setContent() and
 * setActionBar() change only what is inside them. The bar's container starts hidden, so a newly
 * set bar stays unseen until setBarVisible(true), whichever of the two calls comes first.
 */
#include "app/DetailPanelFrame.h"

#include "app/Palette.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

DetailPanelFrame::DetailPanelFrame(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_title = viewkit::wrappingText(title, Theme::font(TextStyle::headline), viewkit::Tone::primary, this);
    m_title->setContentsMargins(24, 16, 24, 0);
    layout->addWidget(m_title);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(m_scroll);
    inner->setAutoFillBackground(false);
    m_content = new QVBoxLayout(inner);
    m_content->setContentsMargins(24, 24, 24, 24);
    m_content->setSpacing(20);
    m_content->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(inner);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Stretch 1 gives spare height to the scroll area, which keeps the bar at the foot.
    layout->addWidget(m_scroll, 1);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("actionBar"));
    m_barLayout = new QVBoxLayout(m_bar);
    m_barLayout->setContentsMargins(0, 0, 0, 0);
    m_barLayout->setSpacing(0);
    m_bar->hide();
    layout->addWidget(m_bar);
}

QString DetailPanelFrame::title() const
{
    return m_title->text();
}

void DetailPanelFrame::setTitleVisible(bool visible)
{
    m_title->setVisible(visible);
}

void DetailPanelFrame::setContent(QWidget* content)
{
    // takeAt() hands over the layout item but not its widget, so both are disposed of.
    // deleteLater() lets the old content outlive the call, which matters if one of its own signals
    // led here.
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_content->addWidget(content);
}

void DetailPanelFrame::setActionBar(QWidget* bar)
{
    while (QLayoutItem* item = m_barLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_barLayout->addWidget(bar);
}

void DetailPanelFrame::setBarVisible(bool visible)
{
    // Kept apart from the widget's own visibility, which is also false while the frame or a parent
    // of it is hidden.
    m_barVisible = visible;
    m_bar->setVisible(visible);
}

bool DetailPanelFrame::isBarVisible() const
{
    return m_barVisible;
}

void DetailPanelFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette::canvas());
}
