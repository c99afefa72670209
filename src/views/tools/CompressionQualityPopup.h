#pragma once

#include "tools/CompressionOptions.h"

#include <QList>
#include <QWidget>

#include <functional>

class CompressionQualityRow;

// The list of the six quality levels, highest first, shown as a pop-up below the picker. Choosing a row
// calls `chosen` with its level; the pop-up closes itself.
class CompressionQualityPopup : public QWidget {
    Q_OBJECT
public:
    CompressionQualityPopup(CompressionQuality selected, QWidget* parent = nullptr);
    QList<CompressionQualityRow*> rows() const { return m_rows; }

    std::function<void(CompressionQuality)> chosen;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<CompressionQualityRow*> m_rows;
};
