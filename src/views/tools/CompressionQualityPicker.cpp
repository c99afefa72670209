/*
 * Offers the compression quality as a button that looks like a card and opens a popup list of
 * levels. A click reaches togglePopup(), which builds a new popup each time and hands it a
 * callback that writes the chosen level to the model. The picker does not set its own text on a
 * choice: the model's qualityChanged leads through m_refresh to refresh(), so a change made
 * elsewhere shows in the same way. The popup deletes itself on closing, and m_popup is a QPointer
 * that turns null with it.
 */
#include "views/tools/CompressionQualityPicker.h"

#include "views/tools/CompressionQualityRow.h"

#include "tools/CompressionOptionsModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/QuietSurface.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr qreal kRadius = 10;

} // namespace

CompressionQualityPicker::CompressionQualityPicker(CompressionOptionsModel* model, QWidget* parent)
    : QAbstractButton(parent), m_model(model), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("qualityPicker"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* outer = viewkit::column(this, 0);
    m_card = new QuietSurface(kRadius, false, this);
    auto* layout = new QHBoxLayout(m_card);
    layout->setContentsMargins(11, 11, 11, 11);
    m_name = viewkit::text(QString(), Theme::font(TextStyle::callout, QFont::Medium), viewkit::Tone::primary, m_card);
    layout->addWidget(m_name);
    layout->addStretch(1);
    auto* chevron = new SymbolView(QStringLiteral("chevron.up.chevron.down"), 10, m_card);
    chevron->setWeight(QFont::DemiBold);
    chevron->setTone(SymbolView::Tone::secondary);
    layout->addWidget(chevron);
    outer->addWidget(m_card);
    // Mouse events pass through the card and its children to the button beneath; otherwise a press
    // on the card would not count as a click on the picker.
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(this, &QAbstractButton::clicked, this, &CompressionQualityPicker::togglePopup);
    m_refresh->follow(m_model, &CompressionOptionsModel::qualityChanged);
    refresh();
}

// Flushes first, so a level set on the model just before is already in the text.
QString CompressionQualityPicker::shownText() const
{
    m_refresh->flush();
    return m_name->text();
}

QSize CompressionQualityPicker::sizeHint() const
{
    return layout()->sizeHint();
}

QSize CompressionQualityPicker::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void CompressionQualityPicker::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::shared().blue(0.8), 2));
    // A 2 pixel pen lies half on each side of its path, so the inset of 1 keeps the whole ring
    // inside the card's edges.
    const QRectF card = QRectF(m_card->geometry()).adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(card, kRadius, kRadius);
}

void CompressionQualityPicker::changeEvent(QEvent* event)
{
    // The enabled state has already changed when this event arrives. An open list is closed here,
    // so no level can be chosen from it once the picker is disabled.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        dismiss();
    QAbstractButton::changeEvent(event);
}

void CompressionQualityPicker::refresh()
{
    const QString name = compressionquality::rawValue(m_model->quality());
    m_name->setText(name);
    setText(name);
    setAccessibleName(QStringLiteral("Video quality, ") + name);
}

void CompressionQualityPicker::togglePopup()
{
    if (isPresented()) {
        dismiss();
        return;
    }
    if (!isEnabled())
        return;
    auto* popup = new CompressionQualityPopup(m_model->quality(), this);
    // The callback holds a guarded pointer and does nothing if the model is gone by the time a
    // level is chosen.
    QPointer<CompressionOptionsModel> model(m_model);
    popup->chosen = [model](CompressionQuality level) {
        if (model)
            model->setQuality(level);
    };
    m_popup = popup;
    // The popup needs its final size before the placement below reads its width and height.
    popup->adjustSize();
    // Below the picker, its leading edge on the picker's, kept on the screen.
    QPoint at = mapToGlobal(QPoint(m_card->geometry().left(), height() + 4));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // A list 300 wide at x 1700, on an area whose right edge is 1919, moves to 1619. The left
        // edge wins if the list is wider than the area.
        if (at.x() + popup->width() > area.right())
            at.setX(std::max(area.left(), area.right() - popup->width()));
        // Without room below, the list goes above the picker with the same gap of 4: a picker top
        // at 900 and a height of 400 give 496.
        if (at.y() + popup->height() > area.bottom())
            at.setY(std::max(area.top(), mapToGlobal(QPoint(0, 0)).y() - popup->height() - 4));
    }
    popup->move(at);
    popup->show();
    // The keyboard starts on the chosen level.
    for (CompressionQualityRow* row : popup->rows()) {
        // The popup marks the level it was opened with, so the arrow keys move on from there.
        if (row->isSelected())
            row->setFocus(Qt::PopupFocusReason);
    }
}

// Harmless when no list is open, as m_popup is then null.
void CompressionQualityPicker::dismiss()
{
    if (m_popup)
        m_popup->close();
}
