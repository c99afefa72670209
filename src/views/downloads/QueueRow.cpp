/*
 * Builds the widgets of one queue card once and from then on updates them in place. New row data,
 * the conversion flag, a new clock and the settle timer each change a member and then call
 * apply(), which asks look() for the state to show and pushes it into the child widgets. Button
 * clicks and menu entries go the other way, through the request() overloads, which turn them into
 * signals carrying the job's id. The title line has its own small widget that places its two
 * labels by hand, since the title and the size share the width unevenly.
 */
#include "views/downloads/QueueRow.h"

#include "ui/AccessibilitySettings.h"
#include "ui/Fade.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/ThumbnailView.h"
#include "ui/ViewKit.h"
#include "views/downloads/ByteProgressRow.h"
#include "views/downloads/CompletionMark.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using viewkit::column;
using viewkit::ElidedLabel;
using viewkit::row;
using viewkit::setTone;
using viewkit::text;
using viewkit::Tone;
using viewkit::wrappingText;

namespace {

constexpr int kSettleMs = 300;

// The title line: the title, then "· size" right after it on the same line, both vertically centred.
// The title keeps its room first: it takes its whole width while the size's smallest form still fits
// after it, and is cut short only beyond that; the size gets what is left, up to its whole width.
class TitleLine : public QWidget {
public:
    static constexpr int kSpacing = 6;

    explicit TitleLine(QWidget* parent) : QWidget(parent)
    {
        // The height is fixed to the hint from measure(), so spare height in the text column
        // doesn't stretch the line.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_title = new ElidedLabel(Qt::ElideRight, this);
        m_size = new ElidedLabel(Qt::ElideRight, this);
    }

    ElidedLabel* title() const { return m_title; }
    ElidedLabel* size() const { return m_size; }

    // Places the labels again after a change of their texts or of the size's visibility.
    void refit()
    {
        // updateGeometry() only tells the outer layout that the wanted size changed. place() must
        // still run here, because a new text that leaves this widget's own size as it was brings
        // no resizeEvent().
        updateGeometry();
        place();
    }

    QSize sizeHint() const override { return measure(m_title->sizeHint(), m_size->sizeHint()); }
    QSize minimumSizeHint() const override { return measure(m_title->minimumSizeHint(), m_size->minimumSizeHint()); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }
    // A label whose wanted size changed (its font, for one) asks its parent to lay it out again.
    bool event(QEvent* event) override
    {
        // This widget has no layout of its own to answer the request, so it places the labels
        // itself.
        if (event->type() == QEvent::LayoutRequest)
            refit();
        return QWidget::event(event);
    }

private:
    // Asks isHidden() and not isVisible(), which would also be false for as long as the row itself
    // isn't on screen.
    bool showsSize() const { return !m_size->isHidden(); }

    // Adds up the widths for either hint: a 120 px title and a 50 px size give 176 with the gap,
    // or 120 while the size is hidden. The height comes from the full size hints in both cases, so
    // the line may get narrower but not lower.
    QSize measure(const QSize& title, const QSize& size) const
    {
        if (!showsSize())
            return {title.width(), m_title->sizeHint().height()};
        return {title.width() + kSpacing + size.width(),
                qMax(m_title->sizeHint().height(), m_size->sizeHint().height())};
    }

    // Shares out the width, title first. With 200 px, a title wanting 180 and a size wanting 60
    // but content with 20, the title gets 200 - 6 - 20 = 174 and the size 20. A title wanting only
    // 100 gets all of it, and the size its full 60. The lower bound of 0 keeps widths from going
    // negative in a very narrow line.
    void place()
    {
        const int available = width();
        const int titleWanted = m_title->sizeHint().width();
        int titleWidth = qMin(titleWanted, available);
        int sizeWidth = 0;
        if (showsSize()) {
            const int sizeWanted = m_size->sizeHint().width();
            // A short size text may want less than the label's minimum hint; taking the smaller
            // one reserves no room it wouldn't use.
            const int sizeLeast = qMin(sizeWanted, m_size->minimumSizeHint().width());
            titleWidth = qBound(0, available - kSpacing - sizeLeast, titleWanted);
            sizeWidth = qBound(0, available - kSpacing - titleWidth, sizeWanted);
        }
        setLabel(m_title, 0, titleWidth);
        if (showsSize())
            setLabel(m_size, titleWidth + kSpacing, sizeWidth);
    }

    void setLabel(QLabel* label, int x, int labelWidth)
    {
        const int labelHeight = label->sizeHint().height();
        const QRect area(x, (height() - labelHeight) / 2, labelWidth, labelHeight);
        // The area is worked out from the left; visualRect() mirrors it for right-to-left layouts.
        // In a 200 px line, a label at 0 that is 50 wide then lands at 150.
        label->setGeometry(QStyle::visualRect(layoutDirection(), rect(), area));
    }

    ElidedLabel* m_title;
    ElidedLabel* m_size;
};

} // namespace

QueueRow::QueueRow(const QueueRowData& data, bool conversionBusy, QWidget* parent)
    : QWidget(parent), m_conversionBusy(conversionBusy), m_now([] { return QDateTime::currentDateTimeUtc(); }),
      m_settle(new QTimer(this))
{
    setObjectName(QStringLiteral("job:") + data.id.toString(QUuid::WithoutBraces));
    m_settle->setSingleShot(true);
    // The flag must be set before apply(), since look() reads it. Passing false matters too: true
    // would clear the flag and start this timer again, so the job would never settle.
    connect(m_settle, &QTimer::timeout, this, [this] {
        m_settled = true;
        apply(false);
    });

    auto* outer = column(this, 0);
    auto* card = new QuietSurface(15, true, this);
    card->setObjectName(QStringLiteral("rowCard"));
    outer->addWidget(card);
    auto* layout = column(card, 12, QMargins(13, 13, 13, 13));

    // Header: thumbnail with badge, texts, action.
    auto* header = new QWidget(card);
    auto* headerRow = row(header, 11);
    auto* preview = new QWidget(header);
    preview->setFixedSize(48 + 4, 40 + 4);
    // The 48 × 40 thumbnail, cropped to fill and clipped to radius 8; until an image arrives, a faint fill
    // under the row's symbol.
    m_thumbnail = new ThumbnailView(std::nullopt, 8, preview);
    m_thumbnail->setFixedSize(48, 40);
    m_thumbnail->move(0, 0);
    // The placeholder's colours are handed over as values, so a theme change has to set them
    // again.
    connect(&Theme::shared(), &Theme::changed, this, &QueueRow::showPlaceholder);
    m_mark = new CompletionMark(preview);
    // The badge lands at (34, 26) and ends at (52, 44), hanging 4 px over the thumbnail's right
    // and bottom edges; the preview box is 4 px larger each way to hold it. Created after the
    // thumbnail, it is also stacked above it.
    m_mark->move(48 + 4 - 18, 40 + 4 - 18);
    m_mark->hide();
    headerRow->addWidget(preview, 0, Qt::AlignVCenter);

    auto* texts = new QWidget(header);
    auto* textColumn = column(texts, 5);
    auto* titleLine = new TitleLine(texts);
    m_titleLine = titleLine;
    m_title = titleLine->title();
    m_title->setFont(Theme::font(TextStyle::callout, QFont::DemiBold));
    m_title->setObjectName(QStringLiteral("jobTitle"));
    m_size = titleLine->size();
    m_size->setFont(Theme::systemFont(11));
    setTone(m_size, Tone::secondary);
    m_size->setObjectName(QStringLiteral("jobSize"));
    m_status = new ElidedLabel(Qt::ElideRight, texts);
    m_status->setFont(Theme::font(TextStyle::caption));
    setTone(m_status, Tone::secondary);
    m_status->setObjectName(QStringLiteral("jobStatus"));
    // With the width hint ignored, a long status line is cut short and can't widen the card. The
    // footer below is set up the same way.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textColumn->addWidget(titleLine);
    textColumn->addWidget(m_status);
    headerRow->addWidget(texts, 1, Qt::AlignVCenter);

    m_action = new SecondaryButton(QString(), 10, 7, header);
    m_action->setObjectName(QStringLiteral("jobAction"));
    m_action->setFont(Theme::font(TextStyle::caption, QFont::Medium));
    connect(m_action, &QAbstractButton::clicked, this, &QueueRow::performAction);
    headerRow->addWidget(m_action, 0, Qt::AlignVCenter);
    layout->addWidget(header);

    // Transfer section: byte rows and the footer.
    m_transfer = new QWidget(card);
    m_transfer->setObjectName(QStringLiteral("transfer"));
    auto* transferColumn = column(m_transfer, 9);
    auto* stages = new QWidget(m_transfer);
    m_stageLayout = column(stages, 9);
    transferColumn->addWidget(stages);
    m_footer = new ElidedLabel(Qt::ElideRight, m_transfer);
    m_footer->setFont(Theme::systemFont(11));
    setTone(m_footer, Tone::secondary);
    m_footer->setObjectName(QStringLiteral("jobFooter"));
    m_footer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    transferColumn->addWidget(m_footer);
    layout->addWidget(m_transfer);

    // Failure text.
    m_errorLine = new QWidget(card);
    auto* errorRow = row(m_errorLine, 6);
    auto* errorSymbol = new SymbolView(QStringLiteral("exclamationmark.circle"), 11, m_errorLine);
    errorSymbol->setTone(SymbolView::Tone::secondary);
    errorRow->addWidget(errorSymbol, 0, Qt::AlignTop);
    m_error = wrappingText(QString(), Theme::font(TextStyle::caption), Tone::secondary, m_errorLine);
    m_error->setObjectName(QStringLiteral("jobError"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    errorRow->addWidget(m_error, 1);
    layout->addWidget(m_errorLine);

    // The offer to convert.
    m_convertRow = new QWidget(card);
    auto* convertLayout = row(m_convertRow, 8);
    convertLayout->addWidget(
        text(queuerow::convertSentence(), Theme::font(TextStyle::caption), Tone::secondary, m_convertRow));
    convertLayout->addStretch(1);
    m_convert = new QPushButton(QStringLiteral("Convert to MP4"), m_convertRow);
    m_convert->setObjectName(QStringLiteral("jobConvert"));
    m_convert->setFlat(true);
    m_convert->setCursor(Qt::PointingHandCursor);
    m_convert->setFont(Theme::font(TextStyle::caption, QFont::Medium));
    m_convert->setToolTip(queuerow::convertTooltip());
    m_convert->setAccessibleName(QStringLiteral("Convert to MP4"));
    connect(m_convert, &QAbstractButton::clicked, this, [this] { request(QueueRowMenuItem::convert); });
    convertLayout->addWidget(m_convert);
    layout->addWidget(m_convertRow);

    // Comes last because apply() touches the widgets created above.
    m_data = data;
    apply(true);
}

// The clock must be callable, as apply() uses it at once. A badge already showing isn't revealed
// again by the new clock.
void QueueRow::setNow(Now now)
{
    m_now = std::move(now);
    apply(false);
}

void QueueRow::setConversionBusy(bool busy)
{
    if (m_conversionBusy == busy)
        return;
    m_conversionBusy = busy;
    apply(false);
}

// Equal data returns early, so repeated updates cost no relayout. The status and picture link are
// compared before m_data is overwritten: the first decides whether the settle step starts over,
// and the second keeps a progress tick from setting the same picture link again.
void QueueRow::setRowData(const QueueRowData& data)
{
    if (data == m_data)
        return;
    const bool statusChanged = data.status != m_data.status;
    const bool thumbnailChanged = data.thumbnailURL != m_data.thumbnailURL;
    m_data = data;
    if (thumbnailChanged)
        m_thumbnail->setUrl(m_data.thumbnailURL);
    apply(statusChanged);
}

void QueueRow::showPlaceholder()
{
    const Theme& theme = Theme::shared();
    m_thumbnail->setPlaceholder(theme.primary(0.045), m_placeholderSymbol, 17, theme.secondaryText());
}

// Worked out afresh at each call from the data, the two flags and the current time, so the answer
// can differ between calls without new data.
QueueRowLook QueueRow::look() const
{
    return QueueRowLook::of(m_data, m_conversionBusy, m_settled, m_now());
}

// Brings every part of the card in line with the current look. With statusChanged the settle step
// starts over and a visible badge is revealed again; progress ticks, the busy flag and the timer
// pass false, which leaves both alone.
void QueueRow::apply(bool statusChanged)
{
    const bool first = m_first;
    m_first = false;
    if (statusChanged || first) {
        // The settle step: a completed job's transfer section goes away 0.3 s later (at once under Reduce
        // Motion); any other status brings it back for the next completion.
        m_settle->stop();
        m_settled = false;
        // Even a 0 ms timer fires from the event loop, so this pass still sees the job as
        // unsettled and a second apply() follows.
        if (m_data.status == DownloadStatus::completed)
            m_settle->start(AccessibilitySettings::shared().reduceMotion() ? 0 : kSettleMs);
        // Later picture changes are handled in setRowData().
        if (first)
            m_thumbnail->setUrl(m_data.thumbnailURL);
    }
    // Taken after the settle step, which may just have cleared m_settled.
    const QueueRowLook look = this->look();

    // Thumbnail and badge.
    if (look.placeholderSymbol != m_placeholderSymbol) {
        m_placeholderSymbol = look.placeholderSymbol;
        showPlaceholder();
    }
    // A tick on a completed job finds the badge showing and no status change, so the pop isn't
    // played again.
    if (look.showsCompletionMark && (m_mark->isHidden() || statusChanged)) {
        m_mark->show();
        m_mark->reveal(m_data.completedAt, m_now());
    } else if (!look.showsCompletionMark && !m_mark->isHidden()) {
        m_mark->reset();
        m_mark->hide();
    }

    // Texts.
    m_title->setFullText(m_data.title);
    m_title->setToolTip(m_data.title);
    m_size->setVisible(look.sizeText.has_value());
    m_size->setFullText(look.sizeText ? QStringLiteral("· ") + *look.sizeText : QString());
    m_size->setToolTip(look.sizeText.value_or(QString()));
    // Must follow the text and visibility changes above, because the placing measures both labels
    // and skips a hidden size. The cast holds because the constructor stores a TitleLine there;
    // the member is a plain QWidget since that type is local to this file.
    static_cast<TitleLine*>(m_titleLine)->refit();
    m_status->setFullText(look.statusLine);
    m_status->setToolTip(look.statusLine);

    // Action.
    m_actionTitle = look.actionTitle;
    m_actionSymbol = look.actionSymbol;
    m_action->setAccessibleName(look.actionTitle);
    m_action->setAccessibleDescription(m_data.title);
    m_action->setToolTip(look.actionTooltip);
    m_action->setEnabled(look.actionEnabled);
    fitActionLabel();

    // Transfer section: byte rows are kept and updated in place.
    const bool wasShown = !m_transfer->isHidden();
    // While the section is to be hidden, its rows and footer keep their last content. Whether it
    // was shown is read before setVisible() below, so the fade runs only on the step from hidden
    // to shown and not on each tick.
    if (look.showsTransfer) {
        while (m_stages.size() < look.stages.size()) {
            auto* stageRow = new ByteProgressRow(m_stageLayout->parentWidget());
            m_stageLayout->addWidget(stageRow);
            m_stages.append(stageRow);
        }
        // Surplus rows go from the end, so the remaining ones keep their position and their
        // running glide. Deleting a widget also takes it out of its layout.
        while (m_stages.size() > look.stages.size())
            delete m_stages.takeLast();
        for (int i = 0; i < look.stages.size(); ++i)
            m_stages[i]->setStage(look.stages[i]);
        m_footer->setVisible(look.footer.has_value());
        m_footer->setFullText(look.footer.value_or(QString()));
    }
    m_transfer->setVisible(look.showsTransfer);
    if (look.showsTransfer && !wasShown)
        fade::in(m_transfer, 150, QEasingCurve::OutCubic); // 0.15 s, ease-out

    // Failure and conversion.
    m_errorLine->setVisible(look.errorText.has_value());
    m_error->setText(look.errorText.value_or(QString()));
    m_error->setToolTip(look.errorText.value_or(QString()));
    // A limit of 3 lines at a line spacing of 14 px gives 44 px, the 2 px being slack; a limit of
    // 0 or less lifts the cap. The whole text stays available in the tooltip.
    m_error->setMaximumHeight(look.errorLineLimit > 0 ? m_error->fontMetrics().lineSpacing() * look.errorLineLimit + 2
                                                      : QWIDGETSIZE_MAX);
    m_convertRow->setVisible(look.showsConvertRow);
    m_convert->setEnabled(look.convertEnabled);
    m_convert->setAccessibleDescription(m_data.title);

    setAccessibleName(m_data.title);
    setAccessibleDescription(look.statusLine);
}

void QueueRow::fitActionLabel()
{
    // The title when it fits beside a usable text column, else the symbol alone.
    const QFontMetrics metrics(m_action->font());
    const int titleWidth = metrics.horizontalAdvance(m_actionTitle) + 20 + 4;
    // Takes off the card's side margins (2 × 13), the 52 px preview, the two header gaps and 140
    // px kept for the texts, 240 in all. A 400 px row leaves 160, so with the 24 px added above a
    // title of up to 136 px is shown.
    const int room = width() - 26 - 52 - 11 - 11 - 140;
    // Before the first layout the width may be 0, which says nothing about the room, so the title
    // is kept then.
    const bool symbolOnly = width() > 0 && titleWidth > room;
    if (symbolOnly) {
        m_action->setText(QString());
        m_action->setSymbol(m_actionSymbol);
    } else {
        m_action->setSymbol(QString());
        m_action->setText(m_actionTitle);
    }
}

void QueueRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitActionLabel();
}

// Asks for a fresh look, so the click follows the present data and time and not what was last
// drawn.
void QueueRow::performAction()
{
    request(look().action);
}

void QueueRow::request(QueueRowAction action)
{
    // Copied because the signals pass the id by reference, and a directly connected slot may call
    // setRowData() and replace m_data during the emit.
    const QUuid id = m_data.id;
    switch (action) {
    case QueueRowAction::reveal:
        Q_EMIT revealRequested(id);
        break;
    case QueueRowAction::sessionSettings:
        Q_EMIT sessionSettingsRequested(id);
        break;
    case QueueRowAction::cancel:
        Q_EMIT cancelRequested(id);
        break;
    case QueueRowAction::retry:
        Q_EMIT retryRequested(id);
        break;
    }
}

void QueueRow::request(QueueRowMenuItem item)
{
    const QUuid id = m_data.id;
    switch (item) {
    case QueueRowMenuItem::showInFolder:
        Q_EMIT revealRequested(id);
        break;
    case QueueRowMenuItem::convert:
        // A menu keeps the enabled states it was built with, so a conversion that starts while it
        // is open is caught here.
        if (!m_conversionBusy)
            Q_EMIT convertRequested(id);
        break;
    case QueueRowMenuItem::retry:
        Q_EMIT retryRequested(id);
        break;
    case QueueRowMenuItem::sessionSettings:
        Q_EMIT sessionSettingsRequested(id);
        break;
    }
}

// Entries are fixed when the menu is built, but their handlers read the row's data when triggered.
// With the row as the connection's context, a menu that outlives the row does nothing.
QMenu* QueueRow::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (const QueueRowMenuEntry& entry : look().menu) {
        QAction* action = menu->addAction(entry.title);
        action->setEnabled(entry.enabled);
        // Copied for the handler, since the entry belongs to a look that ends with the loop.
        const QueueRowMenuItem item = entry.item;
        connect(action, &QAction::triggered, this, [this, item] { request(item); });
    }
    return menu;
}

void QueueRow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // popup() returns at once, so the menu has to delete itself when it closes; an empty one never
    // opens and is deleted above.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QString QueueRow::titleText() const
{
    return m_title->fullText();
}

QString QueueRow::sizeText() const
{
    // Includes the leading "· " that apply() puts before the size.
    return m_size->isHidden() ? QString() : m_size->fullText();
}

QString QueueRow::statusText() const
{
    return m_status->fullText();
}

QString QueueRow::errorText() const
{
    return showsErrorLine() ? m_error->text() : QString();
}

bool QueueRow::showsTransfer() const
{
    return !m_transfer->isHidden();
}

bool QueueRow::showsConvertRow() const
{
    return !m_convertRow->isHidden();
}

bool QueueRow::showsErrorLine() const
{
    return !m_errorLine->isHidden();
}
