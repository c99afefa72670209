#pragma once

#include "views/downloads/QueueRowStage.h"

#include <QWidget>

class QVariantAnimation;

// The byte progress of one part: its name and percentage, a slim bar and the downloaded, total and
// remaining bytes. A new pair of byte counts glides there linearly over 0.12 s (at once under Reduce
// Motion). One accessibility element: the part's name, with the percentage and bytes as its value.
class ByteProgressRow : public QWidget {
    Q_OBJECT
public:
    explicit ByteProgressRow(QWidget* parent = nullptr);

    void setStage(const QueueRowStage& stage);
    // The stage as given, and as drawn now (the byte counts follow the glide).
    const QueueRowStage& stage() const { return m_target; }

    QString stateText() const;
    QString detailsText() const; // leading and trailing joined by "  " (empty while hidden)
    QString accessibilityValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QueueRowStage m_target;
    QueueRowStage m_shown;
    QueueRowStage m_from;
    QVariantAnimation* m_glide;
    QVariantAnimation* m_sweep; // the indeterminate bar's motion
};
