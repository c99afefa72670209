#pragma once

#include "app/WorkspacePage.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>

class ConverterModel;
class DownloadQueueModel;
class QLabel;
class QVBoxLayout;
class QueueRow;

// The queue section of the download page: "Downloads" with the count, the sign-in banner, and the jobs
// grouped IN PROGRESS / QUEUED / RECENT (newest first); empty groups leave no trace.
//
// Follows the queue's job list model row by row: each job has one QueueRow, kept for as long as the job is
// listed. A job's change updates its own row only (a progress tick repaints that row and nothing else); a
// change of status moves the row to its group; new jobs get a new row, removed jobs lose theirs. Rows that
// come or change status slide into place (the list of "id-status" keys is diffed to find them).
class QueueSection : public QWidget {
    Q_OBJECT
public:
    using ShowPage = std::function<void(const WorkspacePage&)>;
    // The banner's "Retry affected items" (it retries the link's analysis too, which is not the queue's).
    using RetryAfterSignIn = std::function<void()>;
    // Shows queue; a finished job's "Convert" goes to converter.
    QueueSection(DownloadQueueModel* queue, ConverterModel* converter, RetryAfterSignIn retryAfterSignIn,
                 ShowPage showPage, QWidget* parent = nullptr);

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
    // The row of a job (kept for as long as the job is listed).
    QueueRow* line(const QUuid& id) const { return m_lines.value(id); }

private:
    void addLines(int first, int last);
    void updateLines(int first, int last, const QList<int>& roles);
    // Puts every row into its group, in order (after a change of status, a removal or a move).
    void placeLines();
    void refreshHeader();
    void refreshConversionBusy();

    DownloadQueueModel* m_queue;
    ConverterModel* m_converter;
    RetryAfterSignIn m_retryAfterSignIn;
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
    QHash<QUuid, QueueRow*> m_lines;
    // The "id-status" key of every job, in list order, as last placed.
    QStringList m_key;
};
