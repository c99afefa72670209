#pragma once

#include "tools/ToolRunModel.h"
#include "tools/VideoTool.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class CoalescedRefresh;
class QLabel;
class QVBoxLayout;
class SmoothProgressRow;

// The activity card of a tool page: the running tool's progress with the bytes written so far, the last
// error, and (every tool but compress) the files of the last run, each with "Show in Folder". A
// compression that came out larger than its target size gets one row that says so, with "Show in Folder".
// The page shows the card only while isShownFor() holds. The model must outlive the card.
class ToolActivityCard : public QWidget {
    Q_OBJECT
public:
    // tool: the page's tool (only the other tools list their results).
    ToolActivityCard(ToolRunModel& model, VideoTool tool, QWidget* parent = nullptr);

    // Whether a page shows the card: a run goes on, an error is shown, a tool other than compress has
    // results, or a compression missed its target size.
    static bool isShownFor(const ToolRunModel& model, VideoTool tool);
    // "AVI · 2.6 MB · larger than the 1 MB target": the output's format, its size and the target as typed.
    static QString missedTargetText(const ToolRunModel::MissedTarget& missed);

    // What the card shows (for the page and tests); blocks that are hidden return their last values.
    SmoothProgressRow* progressRow() const { return m_progress; }
    QWidget* progressBlock() const { return m_progressBlock; }
    QLabel* bytesLabel() const { return m_bytes; }
    QWidget* errorBlock() const { return m_errorBlock; }
    QLabel* errorLabel() const { return m_error; }
    QWidget* resultsBlock() const { return m_resultsBlock; }
    QLabel* resultsTitle() const { return m_resultsTitle; }
    // The result rows in order; each names its file in a child "resultName" (a missed target: its text in
    // "resultDetails") and has a "revealResult" button.
    QList<QWidget*> resultRows() const;

    void refreshNow();

private:
    void refresh();
    void rebuildResults(const QStringList& results, const std::optional<ToolRunModel::MissedTarget>& missed);

    ToolRunModel& m_model;
    const VideoTool m_tool;
    CoalescedRefresh* m_refresh;
    QWidget* m_progressBlock;
    SmoothProgressRow* m_progress;
    QLabel* m_bytes;
    QWidget* m_errorBlock;
    QLabel* m_error;
    QWidget* m_resultsBlock;
    QLabel* m_resultsTitle;
    QVBoxLayout* m_resultRows;
    QStringList m_shownResults;
    std::optional<ToolRunModel::MissedTarget> m_shownMissed;
};
