#pragma once

#include "tools/CompressionOptions.h"

#include <QString>
#include <QWidget>

class CoalescedRefresh;
class CompressionEstimateCard;
class CompressionQualityPicker;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class CompressionOptionsModel;
class ToolRunModel;

namespace tooloptions {
class OptionPicker;

// The goal's caption: software encoding for "Smaller file" and for the software-only containers (webm,
// avi), the computer's video encoder otherwise.
QString compressionGoalCaption(CompressionGoal goal, const QString& containerExtension);
} // namespace tooloptions

// The compress tool's settings: quality, format, processing goal, resolution, target size, the "More
// options" group (codec, audio) and the size estimate. Each control writes its model field at once and
// follows the model's changes; "More options" starts collapsed and stays as the user leaves it for the
// life of the column.
class CompressOptions : public QWidget {
    Q_OBJECT
public:
    // run: the page's run; the settings cannot change while it goes on.
    CompressOptions(CompressionOptionsModel* model, ToolRunModel* run, QWidget* parent = nullptr);

    // Runs a pending refresh (tests read the controls right after changing the model).
    void flush();

    CompressionQualityPicker* qualityPicker() const { return m_quality; }
    QLabel* qualityCaption() const { return m_qualityCaption; }
    tooloptions::OptionPicker* formatPicker() const { return m_format; }
    QLabel* formatCaption() const { return m_formatCaption; }
    tooloptions::OptionPicker* goalPicker() const { return m_goal; }
    QLabel* goalCaption() const { return m_goalCaption; }
    tooloptions::OptionPicker* resolutionPicker() const { return m_resolution; }
    QCheckBox* targetSizeToggle() const { return m_usesTarget; }
    QWidget* targetSizeGroup() const { return m_targetGroup; }
    QLineEdit* targetSizeField() const { return m_targetSize; }
    QCheckBox* accurateSizeToggle() const { return m_accurate; }
    QToolButton* moreOptionsToggle() const { return m_moreToggle; }
    QWidget* moreOptions() const { return m_more; }
    QWidget* codecGroup() const { return m_codecGroup; }
    tooloptions::OptionPicker* codecPicker() const { return m_codec; }
    tooloptions::OptionPicker* audioPicker() const { return m_audio; }
    CompressionEstimateCard* estimateCard() const { return m_estimate; }

private:
    void buildQuality(QVBoxLayout* layout);
    void buildFormat(QVBoxLayout* layout);
    void buildGoalAndResolution(QVBoxLayout* layout);
    void buildTargetSize(QVBoxLayout* layout);
    void buildMoreOptions(QVBoxLayout* layout);
    void refresh();
    void setMoreOptionsShown(bool shown);

    CompressionOptionsModel* m_model;
    ToolRunModel* m_run;
    CoalescedRefresh* m_refresh;
    CompressionQualityPicker* m_quality;
    QLabel* m_qualityCaption;
    tooloptions::OptionPicker* m_format;
    QLabel* m_formatCaption;
    tooloptions::OptionPicker* m_goal;
    QLabel* m_goalCaption;
    tooloptions::OptionPicker* m_resolution;
    QCheckBox* m_usesTarget;
    QWidget* m_targetGroup;
    QLineEdit* m_targetSize;
    QCheckBox* m_accurate;
    QToolButton* m_moreToggle;
    QWidget* m_more;
    QWidget* m_codecGroup;
    tooloptions::OptionPicker* m_codec;
    tooloptions::OptionPicker* m_audio;
    CompressionEstimateCard* m_estimate;
};
