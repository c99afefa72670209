#pragma once

#include "app/WorkspacePage.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>

class AppModel;
class QLabel;
class QVBoxLayout;
class QueueRow;

// The queue section of the download page: "Downloads" with the count, the sign-in banner, and the jobs
// grouped IN PROGRESS / QUEUED / RECENT (newest first); empty groups leave no trace. Each job has one
// QueueRow, kept across changes: a progress tick updates its row in place, a change of status moves it.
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
    // The row of a job (kept for as long as the job is listed).
    QueueRow* line(const QUuid& id) const { return m_lines.value(id); }

private:
    void refresh();
    void rebuild(const QSet<QString>& moved);

    AppModel* m_model;
    ShowPage m_showPage;
    QLabel* m_count;
    QWidget* m_banner;
    QLabel* m_empty;
    QVBoxLayout* m_list;
    QStringList m_key;
    QStringList m_shown;
    QHash<QUuid, QueueRow*> m_lines;
};
