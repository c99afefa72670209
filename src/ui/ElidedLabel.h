#pragma once

#include <QLabel>

namespace viewkit {

// A one-line plain-text label that cuts its text with "…" (at the end or in the middle) to the width it
// is given; text() is the shown text, fullText() the whole one.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();
    Qt::TextElideMode m_mode;
    QString m_full;
};

} // namespace viewkit
