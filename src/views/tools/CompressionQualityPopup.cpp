#include "views/tools/CompressionQualityPopup.h"

#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/CompressionQualityRow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPopupWidth = 300;

} // namespace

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
