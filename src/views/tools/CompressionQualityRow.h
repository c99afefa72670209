#pragma once

#include "tools/CompressionOptions.h"

#include <QAbstractButton>

// One level of the quality list: its name, its one-line description and, for the chosen level, a check
// mark on a faint background. The whole row is the hit area.
class CompressionQualityRow : public QAbstractButton {
    Q_OBJECT
public:
    CompressionQualityRow(CompressionQuality level, bool selected, QWidget* parent = nullptr);
    CompressionQuality level() const { return m_level; }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CompressionQuality m_level;
    bool m_selected;
};
