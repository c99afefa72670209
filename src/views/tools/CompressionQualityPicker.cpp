#include "views/tools/CompressionQualityPicker.h"

#include "tools/CompressionOptionsModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/QuietSurface.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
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
constexpr int kPopupWidth = 300;

} // namespace

CompressionQualityRow::CompressionQualityRow(CompressionQuality level, bool selected, QWidget* parent)
    : QAbstractButton(parent), m_level(level), m_selected(selected)
{
    using viewkit::Tone;
    const QString name = compressionquality::rawValue(level);
    const QString detail = compressionquality::detail(level);
    setObjectName(QStringLiteral("quality:") + name);
    setText(name);
    setAccessibleName(name);
    setAccessibleDescription(detail);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The chosen level reads as checked to assistive technology.
    setCheckable(true);
    setChecked(selected);

    auto* layout = viewkit::row(this, 12, QMargins(11, 11, 11, 11));
    auto* texts = new QWidget(this);
    auto* column = viewkit::column(texts, 4);
    column->addWidget(viewkit::text(name, Theme::systemFont(13, QFont::Medium), Tone::primary, texts));
    column->addWidget(viewkit::wrappingText(detail, Theme::systemFont(11), Tone::secondary, texts));
    layout->addWidget(texts, 1, Qt::AlignTop);
    if (selected) {
        auto* check = new SymbolView(QStringLiteral("checkmark"), 12, this);
        check->setWeight(QFont::DemiBold);
        layout->addWidget(check, 0, Qt::AlignTop);
    }
    // Clicks anywhere on the row, the texts included, go to the row.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CompressionQualityRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    qreal opacity = m_selected ? 0.08 : 0;
    if (!m_selected && (underMouse() || isDown()))
        opacity = 0.04;
    if (opacity > 0)
        painter.fillPath(shape, Theme::shared().primary(opacity));
    if (hasFocus()) {
        painter.setPen(QPen(Theme::shared().blue(0.8), 2));
        painter.drawPath(shape.translated(0, 0));
    }
}

CompressionQualityPopup::CompressionQualityPopup(CompressionQuality selected, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("qualityPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The click that closes the list on the picker itself must not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setAccessibleName(QStringLiteral("Video quality"));
    setFixedWidth(kPopupWidth);
    auto* layout = viewkit::column(this, 3, QMargins(8, 8, 8, 8));
    for (CompressionQuality level : compressionquality::allCases()) {
        auto* row = new CompressionQualityRow(level, level == selected, this);
        layout->addWidget(row);
        m_rows << row;
        connect(row, &QAbstractButton::clicked, this, [this, level] {
            // Close first: the callback may change the picker that owns this list.
            close();
            if (chosen)
                chosen(level);
        });
    }
    // As tall as the rows need at the list's width: the wrapped descriptions decide it.
    setFixedHeight(layout->heightForWidth(kPopupWidth));
}

void CompressionQualityPopup::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys move between the levels; Space or Return chooses one, Escape closes the list.
    const int at = m_rows.indexOf(qobject_cast<CompressionQualityRow*>(focusWidget()));
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        const int step = event->key() == Qt::Key_Down ? 1 : -1;
        const int next = std::clamp(at < 0 ? 0 : at + step, 0, static_cast<int>(m_rows.size()) - 1);
        m_rows.at(next)->setFocus(Qt::TabFocusReason);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && at >= 0) {
        m_rows.at(at)->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CompressionQualityPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::shared().controlBackground());
    painter.setPen(Theme::shared().primary(0.15));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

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
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(this, &QAbstractButton::clicked, this, &CompressionQualityPicker::togglePopup);
    m_refresh->follow(m_model, &CompressionOptionsModel::qualityChanged);
    refresh();
}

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
    const QRectF card = QRectF(m_card->geometry()).adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(card, kRadius, kRadius);
}

void CompressionQualityPicker::changeEvent(QEvent* event)
{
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
    QPointer<CompressionOptionsModel> model(m_model);
    popup->chosen = [model](CompressionQuality level) {
        if (model)
            model->setQuality(level);
    };
    m_popup = popup;
    popup->adjustSize();
    // Below the picker, its leading edge on the picker's, kept on the screen.
    QPoint at = mapToGlobal(QPoint(m_card->geometry().left(), height() + 4));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() + popup->width() > area.right())
            at.setX(std::max(area.left(), area.right() - popup->width()));
        if (at.y() + popup->height() > area.bottom())
            at.setY(std::max(area.top(), mapToGlobal(QPoint(0, 0)).y() - popup->height() - 4));
    }
    popup->move(at);
    popup->show();
    // The keyboard starts on the chosen level.
    for (CompressionQualityRow* row : popup->rows()) {
        if (row->isSelected())
            row->setFocus(Qt::PopupFocusReason);
    }
}

void CompressionQualityPicker::dismiss()
{
    if (m_popup)
        m_popup->close();
}
