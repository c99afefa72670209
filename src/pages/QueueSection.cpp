/*
 * Shows the download queue as three groups of rows and keeps them in step with the queue's list
 * model. New jobs get a row in addLines(), changed jobs pass new data to theirs in updateLines(),
 * and placeLines() then sorts rows into groups, drops those of vanished jobs and starts the entry
 * animation. Rows are found by job id through m_lines, so they survive moves between groups. A row
 * must exist and hold current data before placeLines() runs, which sets the order of calls in the
 * signal handlers. Row actions go back to the queue, the converter or the page callback by id.
 */
#include "pages/QueueSection.h"

#include "app/PageFrame.h"
#include "app/Palette.h"
#include "engine/ytdlp/DownloadJob.h"
#include "model/ConverterModel.h"
#include "model/DownloadJobListModel.h"
#include "model/DownloadQueueModel.h"
#include "pages/PageKit.h"
#include "ui/AccessibilitySettings.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "views/downloads/QueueRow.h"
#include "views/downloads/QueueRowData.h"
#include "views/downloads/QueueRowKeys.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSet>
#include <QVBoxLayout>
#include <QVariantAnimation>

using pagekit::Tone;

namespace {

// The values serve as indexes into m_groups, the headings and the order lists of placeLines(), so
// their order must match the order of the headings.
enum class Group { inProgress, waiting, done };

Group groupOf(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::preparing:
    case DownloadStatus::retrying:
    case DownloadStatus::downloading:
    case DownloadStatus::finishing:
        return Group::inProgress;
    case DownloadStatus::queued:
        return Group::waiting;
    case DownloadStatus::completed:
    case DownloadStatus::failed:
    case DownloadStatus::cancelled:
        return Group::done;
    }
    // Reached only by a value that matches no enumerator; such a job is listed with the done ones.
    return Group::done;
}

// The count of jobs on a capsule of the panel fill.
class CountBadge : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Draws the capsule first and the label's text over it. A radius of half the height rounds the
    // ends fully: 10 px for a badge 20 px high.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.fillPath(capsule, palette::panel());
        // The base class opens its own painter on this widget, and Qt allows one active painter
        // per widget, so this one has to end first.
        p.end();
        QLabel::paintEvent(event);
    }
};

// A new line slides up 6 px into place while it fades in over 0.22 s; under Reduce Motion it only fades
// in, and nothing moves at all while the section is not on screen.
void animateEntry(QWidget* line, QVBoxLayout* lineLayout)
{
    if (!lineLayout || !line->parentWidget() || !line->parentWidget()->isVisible())
        return;
    constexpr int kMs = 220;
    // The effect starts at zero opacity before it is installed, so the line does not flash at full
    // strength. The line owns the effect and deletes it when another one, or null, is set.
    auto* effect = new QGraphicsOpacityEffect(line);
    effect->setOpacity(0.0);
    line->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", line);
    fade->setDuration(kMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // Removing the effect at the end returns the line to direct painting instead of drawing
    // through an offscreen image.
    QObject::connect(fade, &QPropertyAnimation::finished, line, [line] { line->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    if (AccessibilitySettings::shared().reduceMotion())
        return;
    // The slide is a shrinking top margin in the line's own layout, from 6 px to 0. Each step sets
    // all four margins, so the other three are 0 during and after it. The line is the animation's
    // parent, which ends the animation if the line is deleted.
    auto* slide = new QVariantAnimation(line);
    slide->setDuration(kMs);
    slide->setStartValue(6);
    slide->setEndValue(0);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(slide, &QVariantAnimation::valueChanged, line,
                     [lineLayout](const QVariant& value) { lineLayout->setContentsMargins(0, value.toInt(), 0, 0); });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// ---- The section ----

QueueSection::QueueSection(DownloadQueueModel* queue, ConverterModel* converter, RetryAfterSignIn retryAfterSignIn,
                           ShowPage showPage, QWidget* parent)
    : QWidget(parent), m_queue(queue), m_converter(converter), m_retryAfterSignIn(std::move(retryAfterSignIn)),
      m_showPage(std::move(showPage))
{
    auto* column = pagekit::column(this, 12, QMargins(0, 6, 0, 0));

    auto* heading = new QWidget(this);
    auto* headingRow = pagekit::row(heading, 6);
    headingRow->addWidget(
        pagekit::text(QStringLiteral("Downloads"), Theme::systemFont(18, QFont::DemiBold), Tone::primary, heading));
    headingRow->addStretch(1);
    m_count = new CountBadge(heading);
    m_count->setObjectName(QStringLiteral("queueCount"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(Theme::font(TextStyle::caption, QFont::DemiBold));
    m_count->setForegroundRole(QPalette::PlaceholderText);
    m_count->setContentsMargins(8, 4, 8, 4);
    headingRow->addWidget(m_count);
    column->addWidget(heading);

    QBoxLayout* bannerLayout = nullptr;
    QuietSurface* banner = pagekit::card(10, bannerLayout, true, 8, QMargins(12, 12, 12, 12), this);
    m_banner = banner;
    m_banner->setObjectName(QStringLiteral("signInBanner"));
    bannerLayout->addWidget(pagekit::text(QStringLiteral("Some items need YouTube sign-in"),
                                          Theme::font(TextStyle::callout, QFont::Medium), Tone::primary, banner));
    bannerLayout->addWidget(
        pagekit::wrappingText(QStringLiteral("Other downloads can continue. Update your session to retry the affected "
                                             "items."),
                              Theme::font(TextStyle::caption), Tone::secondary, banner));
    auto* buttons = new QWidget(banner);
    auto* buttonRow = pagekit::row(buttons, 6);
    auto* settings = new SecondaryButton(QStringLiteral("Sign-in settings…"), buttons);
    settings->setObjectName(QStringLiteral("bannerSettings"));
    settings->setAccessibleName(QStringLiteral("Sign-in settings…"));
    auto* retry = new SecondaryButton(QStringLiteral("Retry affected items"), buttons);
    retry->setObjectName(QStringLiteral("bannerRetry"));
    retry->setAccessibleName(QStringLiteral("Retry affected items"));
    buttonRow->addWidget(settings);
    buttonRow->addWidget(retry);
    buttonRow->addStretch(1);
    bannerLayout->addWidget(buttons);
    connect(settings, &QAbstractButton::clicked, this, [this] { openSessionSettings(); });
    // The callback may be empty, and calling an empty std::function throws.
    connect(retry, &QAbstractButton::clicked, this, [this] {
        if (m_retryAfterSignIn)
            m_retryAfterSignIn();
    });
    column->addWidget(m_banner);

    m_empty = pagekit::text(QStringLiteral("Your downloads will appear here."), Theme::font(TextStyle::callout),
                            Tone::tertiary, this);
    m_empty->setObjectName(QStringLiteral("queueEmpty"));
    column->addWidget(m_empty);

    auto* listHolder = new QWidget(this);
    auto* list = pagekit::column(listHolder, 12);
    const QString headings[3] = {QStringLiteral("IN PROGRESS"), QStringLiteral("QUEUED"), QStringLiteral("RECENT")};
    for (int g = 0; g < 3; ++g) {
        GroupView& group = m_groups[g];
        group.heading = headings[g];
        group.box = new QWidget(listHolder);
        auto* groupColumn = pagekit::column(group.box, 12);
        groupColumn->addWidget(makeSectionLabel(headings[g], group.box));
        auto* linesHolder = new QWidget(group.box);
        group.lines = pagekit::column(linesHolder, 12);
        groupColumn->addWidget(linesHolder);
        // A group stays hidden until placeLines() finds a job for it, so its heading never stands
        // alone.
        group.box->setVisible(false);
        list->addWidget(group.box);
    }
    column->addWidget(listHolder);

    DownloadJobListModel* jobs = m_queue->listModel();
    // The rows are created before they are placed, since placeLines() skips a job that has no row
    // yet.
    connect(jobs, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        addLines(first, last);
        placeLines();
        refreshHeader();
    });
    connect(jobs, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                updateLines(topLeft.row(), bottomRight.row(), roles);
            });
    // The removed positions are not needed: placeLines() compares the rows it holds with the jobs
    // still listed.
    connect(jobs, &QAbstractItemModel::rowsRemoved, this, [this] {
        placeLines();
        refreshHeader();
    });
    connect(jobs, &QAbstractItemModel::rowsMoved, this, &QueueSection::placeLines);
    connect(jobs, &QAbstractItemModel::modelReset, this, [this] {
        placeLines();
        refreshHeader();
    });
    connect(m_converter, &ConverterModel::converterStatusChanged, this, &QueueSection::refreshConversionBusy);
    connect(m_queue, &DownloadQueueModel::needsSessionChanged, this, &QueueSection::refreshHeader);

    if (jobs->rowCount() > 0)
        addLines(0, jobs->rowCount() - 1);
    placeLines();
    refreshHeader();
}

void QueueSection::refreshHeader()
{
    const int count = m_queue->listModel()->rowCount();
    m_count->setVisible(count > 0);
    m_count->setText(QString::number(count));
    m_count->setAccessibleName(QString::number(count) + QStringLiteral(" downloads"));
    m_banner->setVisible(m_queue->needsSession());
    m_empty->setVisible(count == 0);
}

// Creates rows for the positions first to last, both included, and leaves them hidden and outside
// the groups. A job id that already has a row is skipped, so no job gets two.
void QueueSection::addLines(int first, int last)
{
    const DownloadJobListModel* jobs = m_queue->listModel();
    const bool busy = m_converter->converterStatus() == ConversionStatus::converting;
    for (int index = first; index <= last; ++index) {
        const DownloadJob& job = jobs->at(index);
        if (m_lines.contains(job.id))
            continue;
        // The section is the row's first parent; inserting the row into a group's layout later
        // moves it to that group's holder.
        auto* row = new QueueRow(QueueRowData::fromJob(job), busy, this);
        row->hide(); // shown once placed in its group
        connect(row, &QueueRow::cancelRequested, this, &QueueSection::cancelJob);
        connect(row, &QueueRow::retryRequested, this, &QueueSection::retryJob);
        connect(row, &QueueRow::revealRequested, this, &QueueSection::revealJob);
        connect(row, &QueueRow::convertRequested, this, &QueueSection::convertJob);
        connect(row, &QueueRow::sessionSettingsRequested, this, [this] { openSessionSettings(); });
        m_lines.insert(job.id, row);
    }
}

// Passes new data to the rows of the changed jobs, and sorts the groups again only if a status may
// have changed. A change that names other roles, such as progress alone, therefore moves nothing.
void QueueSection::updateLines(int first, int last, const QList<int>& roles)
{
    const DownloadJobListModel* jobs = m_queue->listModel();
    const bool busy = m_converter->converterStatus() == ConversionStatus::converting;
    bool regroup = false;
    for (int index = first; index <= last && index < jobs->rowCount(); ++index) {
        const DownloadJob& job = jobs->at(index);
        if (QueueRow* row = m_lines.value(job.id)) {
            row->setRowData(QueueRowData::fromJob(job));
            row->setConversionBusy(busy);
        }
        // In Qt an empty role list means that anything may have changed, so it counts as a change
        // of status.
        regroup = regroup || roles.isEmpty() || roles.contains(DownloadJobListModel::StatusRole);
    }
    if (regroup)
        placeLines();
}

void QueueSection::refreshConversionBusy()
{
    const bool busy = m_converter->converterStatus() == ConversionStatus::converting;
    for (QueueRow* row : std::as_const(m_lines))
        row->setConversionBusy(busy);
}

// Works out the wanted order of all groups from the job list, removes rows whose job is gone, and
// then moves the rows that are not at their place. Rows already in position are not touched, so
// running it again without changes moves nothing.
void QueueSection::placeLines()
{
    const QList<DownloadJob>& jobs = m_queue->jobs();
    QList<QUuid> order[3];
    QSet<QUuid> present;
    QStringList key;
    for (const DownloadJob& job : jobs) {
        order[int(groupOf(job.status))].append(job.id);
        present.insert(job.id);
        key << queuerow::animationKey(job.id, job.status);
    }
    // The done group runs against the list order: jobs listed as A, B, C are shown as C, B, A. The
    // other two groups keep the list order.
    std::reverse(order[int(Group::done)].begin(), order[int(Group::done)].end());
    // Rows that came or changed status slide into place.
    const queuerow::KeyChange change = queuerow::diff(m_key, key);
    const QSet<QString> arrived(change.added.begin(), change.added.end());
    // Stored even while the section is off screen, so changes made during that time are not
    // animated later.
    m_key = key;

    // Rows of jobs that left the list go.
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        if (!present.contains(it.key())) {
            it.value()->hide();
            // Deletion waits for the event loop, because a row's own signal may have led here and
            // still be running. erase() returns the next entry, so the loop does not advance in
            // this branch.
            it.value()->deleteLater();
            it = m_lines.erase(it);
        } else {
            ++it;
        }
    }
    for (int g = 0; g < 3; ++g) {
        QVBoxLayout* layout = m_groups[g].lines;
        for (int i = 0; i < order[g].size(); ++i) {
            QueueRow* row = m_lines.value(order[g].at(i));
            if (!row)
                continue;
            // Going upwards, places 0 to i-1 are already right. A row that is new to this group
            // gives -1 and is inserted. If A is removed from A, B, it stays in the layout until it
            // is deleted, so B is found at 1 instead of 0 and is inserted ahead of it.
            if (layout->indexOf(row) != i) {
                layout->removeWidget(row);
                layout->insertWidget(i, row);
                // Needed for new rows, which start hidden, and for rows changing group, because Qt
                // hides a widget that gets a new parent.
                row->setVisible(true);
            }
            // The key is made from the row's own data, so updateLines() must have stored the new
            // status there first; with the old status the key would not be among the added ones. A
            // change within a group, such as preparing to downloading, also counts as an arrival.
            if (arrived.contains(queuerow::animationKey(row->jobID(), row->rowData().status)))
                animateEntry(row, qobject_cast<QVBoxLayout*>(row->layout()));
        }
        m_groups[g].box->setVisible(!order[g].isEmpty());
    }
}

void QueueSection::cancelJob(const QUuid& id)
{
    m_queue->cancel(id);
}

void QueueSection::retryJob(const QUuid& id)
{
    m_queue->retry(id);
}

// Looks the job up at the time of the click; if it has left the queue, nothing happens.
void QueueSection::revealJob(const QUuid& id)
{
    if (const std::optional<DownloadJob> job = m_queue->job(id))
        m_queue->reveal(*job);
}

// Does nothing if the job is gone or has no file. Otherwise the converter receives the file and
// the job id before the page changes, so the page opens with the conversion prepared.
void QueueSection::convertJob(const QUuid& id)
{
    const std::optional<DownloadJob> job = m_queue->job(id);
    if (!job || !job->fileURL)
        return;
    m_converter->prepareConversion(QUrl::fromLocalFile(*job->fileURL), job->id);
    if (m_showPage)
        m_showPage(WorkspacePage::converter());
}

void QueueSection::openSessionSettings()
{
    if (m_showPage)
        m_showPage(WorkspacePage::settings());
}

// Reads the widgets and layouts rather than the job list, so the result reflects what placeLines()
// really built. Hidden groups are left out together with their headings.
QStringList QueueSection::shownItems() const
{
    QStringList shown;
    for (const GroupView& group : m_groups) {
        if (group.box->isHidden())
            continue;
        shown << group.heading;
        for (int i = 0; i < group.lines->count(); ++i) {
            if (auto* row = qobject_cast<QueueRow*>(group.lines->itemAt(i)->widget()))
                shown << QStringLiteral("job:") + row->jobID().toString(QUuid::WithoutBraces);
        }
    }
    return shown;
}

// isVisibleTo(this) ignores whether the section itself is on screen, so the answer also holds
// before the window is shown. With no jobs the badge is hidden and the result is empty, not "0".
QString QueueSection::countText() const
{
    return m_count->isVisibleTo(this) ? m_count->text() : QString();
}

bool QueueSection::isBannerVisible() const
{
    return m_banner->isVisibleTo(this);
}
