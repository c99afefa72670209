#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class CoalescedRefresh;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class RecentOutputsView;
class SecondaryButton;
class ToolActivityCard;
class ToolsEmptyState;
class ToolsSection;
class VideoEditorPanel;
class VideoToolsModel;

// The page of one video tool in the main window's content column: the tool's title and summary, the
// source files (or an invitation to choose one) with the second file for the soundtrack and subtitle
// tools, the editor panel once there is an input, the activity card while a run goes on, failed or left
// results, and for the compress tool its recent outputs. The options and the run button live in the
// detail column. Every action is a model operation; the model must outlive the page.
// Whenever the run model reports news (a run began, was refused or ended), the page scrolls the activity
// card into view (for a compress run that ended well, its newest recent output) and keeps it there as the
// page's layout changes, until the user scrolls or moves the focus into the page; a page not on screen does
// so when it is shown again.
class VideoToolsView : public QWidget {
    Q_OBJECT
public:
    explicit VideoToolsView(VideoToolsModel& model, QWidget* parent = nullptr);

    VideoToolsModel& model() const { return m_model; }

    // The parts of the page (for the window and tests). editorPanel() is null while there is no input;
    // recentOutputs() is null for every tool but compress; secondFileRow() and its label are null for
    // tools without a second file.
    QLabel* titleLabel() const { return m_title; }
    QLabel* summaryLabel() const { return m_summary; }
    ToolsEmptyState* emptyState() const { return m_empty; }
    QWidget* sourceHeader() const { return m_sourceHeader; }
    QLabel* sourceHeaderLabel() const { return m_sourceLabel; }
    SecondaryButton* sourceButton() const { return m_sourceButton; }
    // One row per input (none for merge); each names its file in a child "inputName" and has a
    // "removeInput" button.
    QList<QWidget*> inputRows() const { return m_inputRows; }
    QWidget* secondFileRow() const { return m_secondRow; }
    SecondaryButton* secondFileButton() const { return m_secondButton; }
    VideoEditorPanel* editorPanel() const { return m_editor; }
    ToolActivityCard* activityCard() const { return m_activity; }
    // The places of the editor panel and the activity card, which animate their coming and going.
    ToolsSection* editorSection() const { return m_editorSection; }
    ToolsSection* activitySection() const { return m_activitySection; }
    RecentOutputsView* recentOutputs() const { return m_recent; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // Runs a pending refresh at once.
    void refreshNow();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void revealReport();
    void scheduleFollowReport();
    void followReport();
    QWidget* reportTarget() const;
    void rebuildInputRows(const QStringList& inputs);
    QWidget* makeInputRow(int index, const QString& path);
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildSourceSection(QWidget* parent);
    void buildSecondFileRow(QWidget* parent);

    VideoToolsModel& m_model;
    CoalescedRefresh* m_refresh;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QLabel* m_title;
    QLabel* m_summary;
    ToolsEmptyState* m_empty;
    QWidget* m_sourceHeader;
    QLabel* m_sourceLabel;
    SecondaryButton* m_sourceButton;
    QWidget* m_inputsHolder;
    QVBoxLayout* m_inputsLayout;
    QList<QWidget*> m_inputRows;
    QStringList m_shownInputs;
    QWidget* m_secondRow = nullptr;
    QLabel* m_secondLabel = nullptr;
    SecondaryButton* m_secondButton = nullptr;
    ToolsSection* m_editorSection;
    VideoEditorPanel* m_editor = nullptr;
    ToolsSection* m_activitySection;
    ToolActivityCard* m_activity;
    RecentOutputsView* m_recent = nullptr;
    bool m_revealWhenShown = false; // news came while the page was not on screen
    bool m_followingReport = false;
    bool m_followQueued = false;
};
