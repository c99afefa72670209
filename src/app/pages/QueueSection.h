#pragma once

#include "app/WorkspacePage.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

class AppModel;
class DownloadJob;
class QLabel;
class QVBoxLayout;
class SecondaryButton;

// One plain line of the queue: title, status word, byte progress as text, the one action button
// ("Show", "Sign in", "Cancel" or "Retry", in that order of precedence) and "Convert to MP4" for a
// finished download. Its buttons call the closures the section binds by job id.
class JobLine : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> cancel, retry, reveal, convert, sessionSettings;
    };
    JobLine(const DownloadJob& job, bool conversionBusy, Actions actions, QWidget* parent = nullptr);
    void update(const DownloadJob& job, bool conversionBusy);

    QString actionTitle() const;
    SecondaryButton* actionButton() const { return m_action; }
    SecondaryButton* convertButton() const { return m_convert; }
    QString progressText() const;
    QVBoxLayout* outerLayout() const { return m_outer; }
    // The action-button title for a job: "Show", "Sign in", "Cancel" or "Retry".
    static QString actionTitle(const DownloadJob& job);
    // The byte progress line of a job.
    static QString progressText(const DownloadJob& job);

private:
    Actions m_actions;
    QVBoxLayout* m_outer;
    QLabel* m_title;
    QLabel* m_status;
    QLabel* m_progress;
    SecondaryButton* m_action;
    SecondaryButton* m_convert;
};

// The queue section of the download page: "Downloads" with the count, the sign-in banner, and the jobs
// grouped IN PROGRESS / QUEUED / RECENT (newest first); empty groups leave no trace.
//
// Follows the model's job list model row by row: a job's change updates its own line only (a progress
// tick repaints that line and nothing else); a change of status moves the line to its group, keeping the
// line widget; new jobs get a new line, removed jobs lose theirs.
class QueueSection : public QWidget {
    Q_OBJECT
public:
    using ShowPage = std::function<void(const WorkspacePage&)>;
    QueueSection(AppModel* model, ShowPage showPage, QWidget* parent = nullptr);

    // The row actions, bound by job id and looking the job up when they run.
    void cancelJob(const QUuid& id);
    void retryJob(const QUuid& id);
    void revealJob(const QUuid& id);
    void convertJob(const QUuid& id);
    void openSessionSettings();

    // What the section shows, top to bottom: group headings and job ids (as "job:<id>").
    QStringList shownItems() const;
    QString countText() const;
    bool isBannerVisible() const;
    JobLine* line(const QUuid& id) const { return m_lines.value(id); }

private:
    void addLines(int first, int last);
    void updateLines(int first, int last, const QList<int>& roles);
    // Puts every line into its group, in order (after a change of status, a removal or a move).
    void placeLines();
    void refreshHeader();
    void refreshConversionBusy();

    AppModel* m_model;
    ShowPage m_showPage;
    QLabel* m_count;
    QWidget* m_banner;
    QLabel* m_empty;
    // One group each: its heading and the column of its lines.
    struct GroupView {
        QWidget* box = nullptr;
        QVBoxLayout* lines = nullptr;
        QString heading;
    };
    GroupView m_groups[3];
    QHash<QUuid, JobLine*> m_lines;
};
