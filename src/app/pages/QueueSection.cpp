/*
 * Shows the download jobs as lines in three groups, under a header with a count, a sign-in banner
 * and a text for the empty list. The model's list signals drive it: addLines makes a JobLine for a
 * new job, updateLines refreshes lines in place, and placeLines sorts them into the groups and
 * drops those whose job has gone. m_lines maps job ids to lines and is the shared state behind
 * these steps. A click on a line travels back through callbacks that carry the job's id to the
 * model or to a page change.
 */
#include "app/pages/QueueSection.h"

#include "app/PageFrame.h"
#include "app/Palette.h"
#include "app/pages/PageKit.h"
#include "engine/ByteText.h"
#include "engine/DownloadJob.h"
#include "model/AppModel.h"
#include "model/DownloadJobListModel.h"
#include "ui/AccessibilitySettings.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"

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

// The values serve as indexes into m_groups, the headings and the order lists of placeLines, so
// their order is the order on screen.
enum class Group { inProgress, waiting, done };

// Without a default case the compiler can warn when a new status has no group; the return at the
// end covers values outside the enum.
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
    return Group::done;
}

bool isQueuedOrActive(DownloadStatus status)
{
    return groupOf(status) != Group::done;
}

// The count of jobs on a capsule of the panel fill.
class CountBadge : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        // A radius of half the height makes the ends semicircles: a badge 20 px high gets a radius
        // of 10.
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.fillPath(capsule, palette::panel());
        // Ended before the base class paints, because QLabel opens its own painter on this widget
        // and a widget takes one active painter at a time. The text then lands on top of the
        // capsule.
        p.end();
        QLabel::paintEvent(event);
    }
};

// A new line slides up 6 px into place while it fades in over 0.22 s; under Reduce Motion it only fades
// in, and nothing moves at all while the section is not on screen.
void animateEntry(QWidget* line, QVBoxLayout* lineLayout)
{
    if (!line->parentWidget() || !line->parentWidget()->isVisible())
        return;
    constexpr int kMs = 220;
    auto* effect = new QGraphicsOpacityEffect(line);
    effect->setOpacity(0.0);
    line->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", line);
    fade->setDuration(kMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // Setting a null effect deletes the finished one, so the line is painted directly again and
    // not through an offscreen picture.
    QObject::connect(fade, &QPropertyAnimation::finished, line, [line] { line->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    if (AccessibilitySettings::shared().reduceMotion())
        return;
    auto* slide = new QVariantAnimation(line);
    slide->setDuration(kMs);
    slide->setStartValue(6);
    slide->setEndValue(0);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    // The slide is the top margin of the line's outer layout running from 6 to 0. Moving the
    // widget itself would be undone by the next layout pass.
    QObject::connect(slide, &QVariantAnimation::valueChanged, line,
                     [lineLayout](const QVariant& value) { lineLayout->setContentsMargins(0, value.toInt(), 0, 0); });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// ---- One job line ----

JobLine::JobLine(const DownloadJob& job, bool conversionBusy, Actions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    // The id in the name lets a line be found from outside, and shownItems reports lines by this
    // name.
    setObjectName(QStringLiteral("job:") + job.id.toString(QUuid::WithoutBraces));
    auto* outer = pagekit::column(this, 0);
    m_outer = outer;
    QBoxLayout* layout = nullptr;
    QuietSurface* card = pagekit::card(12, layout, false, 12, QMargins(14, 10, 12, 10), this);
    outer->addWidget(card);

    auto* texts = new QWidget(card);
    auto* column = pagekit::column(texts, 3);
    m_title = pagekit::text(QString(), Theme::font(TextStyle::callout, QFont::Medium), Tone::primary, texts);
    m_title->setObjectName(QStringLiteral("jobTitle"));
    // Ignored drops the text's own width from the layout, so a long title is cut off instead of
    // widening the page.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* statusRow = new QWidget(texts);
    auto* statusLayout = pagekit::row(statusRow, 8);
    m_status = pagekit::text(QString(), Theme::font(TextStyle::caption, QFont::DemiBold), Tone::secondary, statusRow);
    m_status->setObjectName(QStringLiteral("jobStatus"));
    m_progress = pagekit::text(QString(), Theme::font(TextStyle::caption), Tone::secondary, statusRow);
    m_progress->setObjectName(QStringLiteral("jobProgress"));
    m_progress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLayout->addWidget(m_status);
    statusLayout->addWidget(m_progress, 1);
    column->addWidget(m_title);
    column->addWidget(statusRow);
    layout->addWidget(texts, 1, Qt::AlignVCenter);

    m_convert = new SecondaryButton(QStringLiteral("Convert to MP4"), 10, 7, card);
    m_convert->setObjectName(QStringLiteral("jobConvert"));
    m_convert->setAccessibleName(QStringLiteral("Convert to MP4"));
    m_action = new SecondaryButton(QString(), 10, 7, card);
    m_action->setObjectName(QStringLiteral("jobAction"));
    layout->addWidget(m_convert, 0, Qt::AlignVCenter);
    layout->addWidget(m_action, 0, Qt::AlignVCenter);

    connect(m_convert, &QAbstractButton::clicked, this, [this] {
        if (m_actions.convert)
            m_actions.convert();
    });
    connect(m_action, &QAbstractButton::clicked, this, [this] {
        // One button serves four actions, and its current text decides which one runs. The strings
        // compared here must match those of actionTitle(job): a title that is not listed falls
        // through to retry.
        const QString title = m_action->text();
        std::function<void()> action;
        if (title == QLatin1String("Show"))
            action = m_actions.reveal;
        else if (title == QLatin1String("Sign in"))
            action = m_actions.sessionSettings;
        else if (title == QLatin1String("Cancel"))
            action = m_actions.cancel;
        else
            action = m_actions.retry;
        if (action)
            action();
    });
    // The first fill goes through the same method as later changes, so a new line and a refreshed
    // one cannot differ.
    update(job, conversionBusy);
}

QString JobLine::actionTitle(const DownloadJob& job)
{
    // The order of the tests matters. A completed job offers "Show" even if needsSession is set,
    // and a queued job that needs a session offers "Sign in" rather than "Cancel".
    if (job.status == DownloadStatus::completed)
        return QStringLiteral("Show");
    if (job.needsSession)
        return QStringLiteral("Sign in");
    if (isQueuedOrActive(job.status))
        return QStringLiteral("Cancel");
    return QStringLiteral("Retry");
}

QString JobLine::progressText(const DownloadJob& job)
{
    switch (job.status) {
    case DownloadStatus::queued:
        return QStringLiteral("Waiting");
    case DownloadStatus::completed:
        // A completed job without a recorded size shows no text rather than a zero.
        return job.completedBytes ? ByteText::size(*job.completedBytes) : QString();
    case DownloadStatus::failed:
    case DownloadStatus::cancelled:
        return job.errorMessage.value_or(QString());
    default:
        // What is left is preparing, retrying, downloading and finishing, which share the running
        // text below.
        break;
    }
    // Built from up to three parts: the size so far, " of " with the total when it is known, and
    // the rate when it is above zero. A stalled job with a known total therefore shows the first
    // two.
    QString text = ByteText::size(job.transferredBytes());
    if (const std::optional<DisplaySize> total = job.displayedTotal())
        text += QStringLiteral(" of ") + total->label();
    if (job.speedBytesPerSecond && *job.speedBytesPerSecond > 0)
        text += QStringLiteral(" · ") + ByteText::rate(*job.speedBytesPerSecond);
    return text;
}

void JobLine::update(const DownloadJob& job, bool conversionBusy)
{
    m_title->setText(job.title);
    m_title->setToolTip(job.title);
    m_status->setText(rawValue(job.status));
    const QString progress = progressText(job);
    m_progress->setText(progress);
    m_progress->setToolTip(progress);
    const QString action = actionTitle(job);
    m_action->setText(action);
    m_action->setAccessibleName(action);
    m_action->setAccessibleDescription(job.title);
    // Needs the file as well as the status, because convertJob has nothing to hand over without a
    // path. A running conversion disables the button but leaves it in place, so the line does not
    // shift.
    m_convert->setVisible(job.status == DownloadStatus::completed && job.fileURL.has_value());
    m_convert->setEnabled(!conversionBusy);
    m_convert->setAccessibleDescription(job.title);
    setAccessibleName(job.title + QStringLiteral(", ") + rawValue(job.status));
}

QString JobLine::actionTitle() const
{
    return m_action->text();
}

QString JobLine::progressText() const
{
    return m_progress->text();
}

// ---- The section ----

QueueSection::QueueSection(AppModel* model, ShowPage showPage, QWidget* parent)
    : QWidget(parent), m_model(model), m_showPage(std::move(showPage))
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
    connect(retry, &QAbstractButton::clicked, this, [this] { m_model->retryAfterYouTubeSignIn(); });
    column->addWidget(m_banner);

    m_empty = pagekit::text(QStringLiteral("Your downloads will appear here."), Theme::font(TextStyle::callout),
                            Tone::tertiary, this);
    m_empty->setObjectName(QStringLiteral("queueEmpty"));
    column->addWidget(m_empty);

    auto* listHolder = new QWidget(this);
    auto* list = pagekit::column(listHolder, 12);
    const QString headings[3] = {QStringLiteral("IN PROGRESS"), QStringLiteral("QUEUED"), QStringLiteral("RECENT")};
    // The index g equals the Group value, which lets placeLines address a group by casting its
    // enum.
    for (int g = 0; g < 3; ++g) {
        GroupView& group = m_groups[g];
        group.heading = headings[g];
        group.box = new QWidget(listHolder);
        auto* groupColumn = pagekit::column(group.box, 12);
        groupColumn->addWidget(makeSectionLabel(headings[g], group.box));
        auto* linesHolder = new QWidget(group.box);
        group.lines = pagekit::column(linesHolder, 12);
        groupColumn->addWidget(linesHolder);
        // Hidden until placeLines finds a job for it, so an empty group shows no heading.
        group.box->setVisible(false);
        list->addWidget(group.box);
    }
    column->addWidget(listHolder);

    DownloadJobListModel* jobs = m_model->jobListModel();
    // addLines has to come first: placeLines skips an id that has no line yet.
    connect(jobs, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        addLines(first, last);
        placeLines();
        refreshHeader();
    });
    connect(jobs, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                updateLines(topLeft.row(), bottomRight.row(), roles);
            });
    // The model has dropped the jobs by now, so placeLines finds the leftover lines by comparing
    // ids and needs no row numbers.
    connect(jobs, &QAbstractItemModel::rowsRemoved, this, [this] {
        placeLines();
        refreshHeader();
    });
    // A move changes the order but not the number of jobs, so the header stays as it is.
    connect(jobs, &QAbstractItemModel::rowsMoved, this, &QueueSection::placeLines);
    connect(jobs, &QAbstractItemModel::modelReset, this, [this] {
        placeLines();
        refreshHeader();
    });
    connect(m_model, &AppModel::converterStatusChanged, this, &QueueSection::refreshConversionBusy);
    connect(m_model, &AppModel::downloadQueueNeedsSessionChanged, this, &QueueSection::refreshHeader);

    // Jobs that were in the model before this section existed send no rowsInserted, so their lines
    // are made here.
    if (jobs->rowCount() > 0)
        addLines(0, jobs->rowCount() - 1);
    placeLines();
    refreshHeader();
}

void QueueSection::refreshHeader()
{
    const int count = m_model->jobListModel()->rowCount();
    m_count->setVisible(count > 0);
    m_count->setText(QString::number(count));
    m_count->setAccessibleName(QString::number(count) + QStringLiteral(" downloads"));
    // The banner follows the model's flag and not the count; the badge and the empty text are
    // opposites, so one of them is shown at a time.
    m_banner->setVisible(m_model->downloadQueueNeedsSession());
    m_empty->setVisible(count == 0);
}

void QueueSection::addLines(int first, int last)
{
    const DownloadJobListModel* jobs = m_model->jobListModel();
    const bool busy = m_model->converterStatus() == ConversionStatus::converting;
    for (int row = first; row <= last; ++row) {
        const DownloadJob& job = jobs->at(row);
        const QUuid id = job.id;
        // An id keeps its one line; a second one would replace the map entry and leave the first
        // without an owner in m_lines.
        if (m_lines.contains(id))
            continue;
        // The callbacks hold the id and not the job, because the job may have changed or left the
        // list by the time of a click.
        JobLine::Actions actions{
            [this, id] { cancelJob(id); },  [this, id] { retryJob(id); },      [this, id] { revealJob(id); },
            [this, id] { convertJob(id); }, [this] { openSessionSettings(); },
        };
        // The section itself is the parent for now. placeLines reads that as the mark of a line
        // that was never placed.
        auto* line = new JobLine(job, busy, std::move(actions), this);
        m_lines.insert(id, line);
    }
}

void QueueSection::updateLines(int first, int last, const QList<int>& roles)
{
    const DownloadJobListModel* jobs = m_model->jobListModel();
    const bool busy = m_model->converterStatus() == ConversionStatus::converting;
    bool regroup = false;
    // The second bound guards against a range that reaches past the rows the model has now.
    for (int row = first; row <= last && row < jobs->rowCount(); ++row) {
        const DownloadJob& job = jobs->at(row);
        if (JobLine* line = m_lines.value(job.id))
            line->update(job, busy);
        // By Qt's convention an empty role list means that anything may have changed, so it counts
        // as a status change. A change that names other roles, such as progress alone, refreshes
        // the text and leaves the layouts alone.
        regroup = regroup || roles.isEmpty() || roles.contains(DownloadJobListModel::StatusRole);
    }
    if (regroup)
        placeLines();
}

// Whether a conversion runs is no part of a job, so no dataChanged announces it; the lines are
// refreshed here to enable or disable their convert buttons.
void QueueSection::refreshConversionBusy()
{
    const bool busy = m_model->converterStatus() == ConversionStatus::converting;
    for (const DownloadJob& job : m_model->jobs()) {
        if (JobLine* line = m_lines.value(job.id))
            line->update(job, busy);
    }
}

// Works from the model's present list and not from what changed, so it can follow an insertion,
// removal, move or status change alike, and calling it again without a change moves nothing.
void QueueSection::placeLines()
{
    const QList<DownloadJob>& jobs = m_model->jobs();
    QList<QUuid> order[3];
    QSet<QUuid> present;
    for (const DownloadJob& job : jobs) {
        order[int(groupOf(job.status))].append(job.id);
        present.insert(job.id);
    }
    // Finished jobs are shown from the end of the model's list: A, B, C appear as C, B, A. The
    // other two groups keep the model's order.
    std::reverse(order[int(Group::done)].begin(), order[int(Group::done)].end());

    // Lines of jobs that left the list go.
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        if (!present.contains(it.key())) {
            // Deletion waits for the event loop, since this could be running inside a click on
            // that very line. The map entry goes at once, and erase returns the next valid
            // iterator.
            it.value()->deleteLater();
            it = m_lines.erase(it);
        } else {
            ++it;
        }
    }
    for (int g = 0; g < 3; ++g) {
        QVBoxLayout* layout = m_groups[g].lines;
        for (int i = 0; i < order[g].size(); ++i) {
            JobLine* line = m_lines.value(order[g].at(i));
            if (!line)
                continue;
            // Lines already in place are not touched, which spares them a relayout. With B, A on
            // screen and C just finished, the order is C, B, A: C goes in at 0, and B and A are
            // then found at 1 and 2.
            if (layout->indexOf(line) == i)
                continue;
            // Read before insertWidget, which hands the line to the group's holder as its parent.
            // A line is new just once, so a later move between groups does not play the entry
            // animation again.
            const bool isNew = line->parentWidget() == this;
            layout->removeWidget(line);
            layout->insertWidget(i, line);
            line->setVisible(true);
            if (isNew)
                animateEntry(line, line->outerLayout());
        }
        m_groups[g].box->setVisible(!order[g].isEmpty());
    }
}

void QueueSection::cancelJob(const QUuid& id)
{
    m_model->cancel(id);
}

void QueueSection::retryJob(const QUuid& id)
{
    m_model->retry(id);
}

// The job is looked up at the click, so the model gets its current state; an id that has left the
// list does nothing.
void QueueSection::revealJob(const QUuid& id)
{
    if (const std::optional<DownloadJob> job = m_model->job(id))
        m_model->reveal(*job);
}

void QueueSection::convertJob(const QUuid& id)
{
    const std::optional<DownloadJob> job = m_model->job(id);
    if (!job || !job->fileURL)
        return;
    // The member named fileURL holds a local path, so it is turned into a URL here. The model gets
    // the file before the page changes, so the converter page opens with it already handed over.
    m_model->prepareConversion(QUrl::fromLocalFile(*job->fileURL), job->id);
    if (m_showPage)
        m_showPage(WorkspacePage::converter());
}

// Shared by the "Sign in" button of a line and the banner's settings button; without a page
// callback it does nothing.
void QueueSection::openSessionSettings()
{
    if (m_showPage)
        m_showPage(WorkspacePage::settings());
}

QStringList QueueSection::shownItems() const
{
    QStringList shown;
    for (const GroupView& group : m_groups) {
        // isHidden asks about the box's own flag and not whether it is on screen, so the answer
        // also holds before the window is shown. One running and one finished job give "IN
        // PROGRESS", a job name, "RECENT" and a job name.
        if (group.box->isHidden())
            continue;
        shown << group.heading;
        for (int i = 0; i < group.lines->count(); ++i) {
            if (auto* line = qobject_cast<JobLine*>(group.lines->itemAt(i)->widget()))
                shown << line->objectName();
        }
    }
    return shown;
}

QString QueueSection::countText() const
{
    // Visibility is taken relative to this section, so the text is right even while the section is
    // off screen; with no jobs the badge is hidden and the result is empty.
    return m_count->isVisibleTo(this) ? m_count->text() : QString();
}

bool QueueSection::isBannerVisible() const
{
    return m_banner->isVisibleTo(this);
}
