#pragma once

#include "ui/QuietSurface.h"
#include "views/tools/CompressionEstimate.h"

#include <QString>

class CoalescedRefresh;
class QLabel;
class CompressionOptionsModel;

// The compress tool's size estimate card: the source size, the expected output size and the space it
// saves, and what could spoil the result. Follows every probe and option change of the model.
class CompressionEstimateCard : public QuietSurface {
    Q_OBJECT
public:
    explicit CompressionEstimateCard(CompressionOptionsModel* model, QWidget* parent = nullptr);

    // The estimate shown (after any pending refresh).
    CompressionEstimate shown() const;
    // The texts shown now, top to bottom (visible labels only).
    QStringList shownTexts() const;

private:
    void refresh();

    CompressionOptionsModel* m_model;
    CoalescedRefresh* m_refresh;
    CompressionEstimate m_shown;
    QLabel* m_chooseVideo;
    QWidget* m_sizeRow;
    QLabel* m_original;
    QWidget* m_rangeRow;
    QLabel* m_range;
    QLabel* m_savings;
    QLabel* m_hevc;
    QLabel* m_quality;
    QLabel* m_message;
    QLabel* m_waiting;
    QLabel* m_closing;
};
