/*
 * Builds the quick-download card and keeps its widgets in step with a controller and the download
 * queue. The constructor creates three rows, connects the signals and fills the card once. After
 * that, model signals and resizes go through scheduleRefresh(), which folds the requests of one
 * event-loop turn into a single refresh(). That method derives a CardState from the controller and
 * writes it, together with some fields read directly, into the widgets. Clicks travel the other
 * way, into the controller or the queue, and leave it to a later refresh to show the result.
 */
#include "views/quickdownload/NotchDownloadView.h"

#include "engine/common/ByteText.h"
#include "model/DownloadQueueModel.h"
#include "quickdownload/ClipboardNotchController.h"
#include "ui/Decoration.h"
#include "ui/Symbols.h"
#include "ui/ThumbnailView.h"
#include "views/quickdownload/CardButton.h"
#include "views/quickdownload/CardPieces.h"
#include "views/quickdownload/Spinner.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using quickcard::CardButton;
using quickcard::cardFont;
using quickcard::white;

namespace {

// The download control: the main button and the quality menu on a white capsule, dimmed while the main
// button is disabled.
class DownloadControl : public QWidget {
public:
    explicit DownloadControl(QWidget* parent) : QWidget(parent) {}
    void setDimmed(bool dimmed)
    {
        // Each refresh of the card passes the current state here, so an unchanged value must not
        // cost a repaint.
        if (m_dimmed == dimmed)
            return;
        m_dimmed = dimmed;
        update();
    }

protected:
    // The capsule lies beneath both child buttons, which have no fill and draw in black on top of
    // it. The corner radius is half the height, 18 for a height of 36, so the ends are
    // semicircles.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(white(m_dimmed ? 0.35 : 1.0));
        const QRectF r(rect());
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

private:
    bool m_dimmed = false;
};

QLabel* symbolLabel(const QString& name, int size, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(symbols::glyph(name), parent);
    label->setFont(symbols::font(size));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    // The text is a bare character of the symbol font, which means nothing when read aloud.
    decoration::hideFromAccessibility(label);
    return label;
}

// Edits a copy of the label's palette, so roles other than WindowText keep their colours.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// "/home/a/Music" gives "Music". A path ending in a slash, such as "/", has no file name and is
// returned whole, so the folder button shows no blank label for it.
QString folderName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

// Traces the outline clockwise from the top left, with small upper and large lower corners; each
// corner is a quadratic curve whose control point is the rectangle's own corner. For a 400 by 200
// rectangle at the origin the path runs from (14, 0) to (386, 0), curves to (400, 14), goes down
// to (400, 166) and curves to (366, 200). The rectangle must be at least 68 wide and 48 high, or
// the straight edges would run backwards.
QPainterPath NotchDownloadView::cardShape(const QRectF& r)
{
    constexpr qreal top = 14;
    constexpr qreal bottom = 34;
    QPainterPath path;
    path.moveTo(r.left() + top, r.top());
    path.lineTo(r.right() - top, r.top());
    path.quadTo(QPointF(r.right(), r.top()), QPointF(r.right(), r.top() + top));
    path.lineTo(r.right(), r.bottom() - bottom);
    path.quadTo(QPointF(r.right(), r.bottom()), QPointF(r.right() - bottom, r.bottom()));
    path.lineTo(r.left() + bottom, r.bottom());
    path.quadTo(QPointF(r.left(), r.bottom()), QPointF(r.left(), r.bottom() - bottom));
    path.lineTo(r.left(), r.top() + top);
    path.quadTo(QPointF(r.left(), r.top()), QPointF(r.left() + top, r.top()));
    path.closeSubpath();
    return path;
}

NotchDownloadView::NotchDownloadView(ClipboardNotchController* controller, DownloadQueueModel* queue, int topInset,
                                     QWidget* parent)
    : QWidget(parent), m_controller(controller), m_queue(queue), m_topInset(topInset)
{
    setObjectName(QStringLiteral("quickDownloadCard"));
    setAccessibleName(QStringLiteral("Vantle YouTube quick download"));
    // Leaves the area outside the rounded outline see-through; paintEvent() fills only the shape.
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Pushes the rows down by the inset, while paintEvent() still fills the card from its very top
    // edge, so this strip stays plain black.
    outer->addSpacing(m_topInset);
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(22, 17, 22, 16);
    column->setSpacing(12);

    column->addWidget(buildPreviewRow());
    column->addLayout(buildActionRow());
    column->addWidget(buildStatusRow());
    column->addStretch(1);
    // Must come after the three rows are built: refresh() uses their widgets without checking for
    // null.
    connectBindings();
    refresh();
}

// Row A: the picture with its spinner and duration badge, the header, the title and the subtitle.
QWidget* NotchDownloadView::buildPreviewRow()
{
    auto* rowA = new QHBoxLayout();
    rowA->setSpacing(17);
    rowA->setAlignment(Qt::AlignTop);
    m_picture = new ThumbnailView(std::nullopt, 12, m_content);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setFixedSize(170, 100);
    m_picture->setPlaceholder(white(0.08), QStringLiteral("play.rectangle.fill"), 27, white(0.4));
    m_pictureSpinner = new quickcard::Spinner(18, m_picture);
    // The spinner is in no layout, so it is centred by hand: (76, 41) in the 170 by 100 picture. A
    // change of the picture's size must be repeated here and in the badge position in refresh().
    m_pictureSpinner->move((170 - 18) / 2, (100 - 18) / 2);
    m_pictureSpinner->hide();
    // A child of the picture, so that it is drawn over the image; refresh() places it, because its
    // width depends on the text.
    m_badge = new QLabel(m_picture);
    m_badge->setObjectName(QStringLiteral("durationBadge"));
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setFont(cardFont(11, QFont::DemiBold));
    m_badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0,0,0,204); border-radius: 4px; "
                                          "padding: 3px 5px; }"));
    m_badge->hide();
    rowA->addWidget(m_picture, 0, Qt::AlignTop);

    auto* info = new QVBoxLayout();
    info->setSpacing(7);
    info->addLayout(buildHeader());

    m_title = new QLabel(m_content);
    m_title->setObjectName(QStringLiteral("title"));
    // Shows a title containing angle brackets literally; by default a QLabel may take such text
    // for markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(cardFont(17, QFont::DemiBold));
    // Leaves room for two wrapped lines and 2 spare pixels, for example 42 at a line spacing of
    // 20; further lines are cut off.
    m_title->setMaximumHeight(QFontMetrics(m_title->font()).lineSpacing() * 2 + 2);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColor(m_title, Qt::white);
    info->addWidget(m_title);
    m_subtitle = new QLabel(m_content);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(cardFont(12));
    setTextColor(m_subtitle, white(0.52));
    info->addWidget(m_subtitle);
    info->addStretch(1);
    rowA->addLayout(info, 1);
    auto* rowAHolder = new QWidget(m_content);
    // The row layout was created without a parent; here the holder takes ownership of it.
    rowAHolder->setLayout(rowA);
    rowA->setContentsMargins(0, 0, 0, 0);
    // The fixed height keeps the rows below from moving when the title changes between one line
    // and two.
    rowAHolder->setFixedHeight(108);
    return rowAHolder;
}

// The link's domain, the options menu and the dismiss button.
QHBoxLayout* NotchDownloadView::buildHeader()
{
    // Created without a parent, as the action row is; the caller's addLayout() takes ownership.
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    header->addWidget(symbolLabel(QStringLiteral("link"), 12, white(0.5), m_content));
    auto* domain = new QLabel(QStringLiteral("youtube.com"), m_content);
    domain->setFont(cardFont(12, QFont::Medium));
    setTextColor(domain, white(0.5));
    header->addWidget(domain);
    header->addStretch(1);
    header->addSpacing(8);

    m_options = new CardButton(m_content);
    m_options->setObjectName(QStringLiteral("quickDownloadOptions"));
    m_options->setSymbol(QStringLiteral("ellipsis"), 12);
    m_options->setForeground(white(0.6));
    m_options->setFixedSize(23, 23);
    m_options->setAccessibleName(QStringLiteral("Quick download options"));
    m_optionsMenu = new QMenu(m_options);
    m_optionsMenu->addAction(QStringLiteral("Open Vantle"), this, [this] {
        // The controller is checked when the action fires, not when the menu is built, as the
        // constructor accepts a null one. The other handlers do the same.
        if (m_controller)
            m_controller->openApp();
    });
    m_optionsMenu->addAction(QStringLiteral("Turn off copied-link previews"), this, [this] {
        if (m_controller)
            m_controller->disable();
    });
    m_options->setMenu(m_optionsMenu);
    header->addWidget(m_options);

    m_close = new CardButton(m_content);
    m_close->setObjectName(QStringLiteral("dismissPreview"));
    m_close->setSymbol(QStringLiteral("xmark"), 10);
    m_close->setForeground(white(0.7));
    m_close->setShape(CardButton::Shape::circle, white(0.1));
    m_close->setFixedSize(23, 23);
    m_close->setToolTip(QStringLiteral("Dismiss preview"));
    m_close->setAccessibleName(QStringLiteral("Dismiss YouTube preview"));
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->dismiss();
    });
    header->addWidget(m_close);
    return header;
}

// Row B: the audio switch, the folder and the download control.
QHBoxLayout* NotchDownloadView::buildActionRow()
{
    auto* rowB = new QHBoxLayout();
    rowB->setSpacing(9);
    m_audio = new CardButton(m_content);
    m_audio->setObjectName(QStringLiteral("audioSwitch"));
    m_audio->setFixedSize(36, 36);
    connect(m_audio, &QPushButton::clicked, this, [this] {
        // Toggles the controller's current value instead of the symbol on show, which may lag
        // behind until the pending refresh has run.
        if (m_controller)
            m_controller->selectAudio(!m_controller->audioOnly());
    });
    rowB->addWidget(m_audio);

    m_folder = new CardButton(m_content);
    m_folder->setObjectName(QStringLiteral("folderButton"));
    m_folder->setSymbol(QStringLiteral("folder.fill"), 12, QFont::Normal);
    m_folder->setSymbolColor(QColor(0, 200, 230));
    m_folder->setTrailingSymbol(QStringLiteral("chevron.down"), 9);
    m_folder->setShape(CardButton::Shape::capsule, white(0.1));
    m_folder->setPadding(12);
    // Keeps the folder symbol at the left padding whatever the length of the name, with the
    // chevron right after the text.
    m_folder->setLeading(true);
    m_folder->setFixedHeight(36);
    // Together with the padding this leaves 188 - 24 = 164 pixels for symbols, gaps and name;
    // CardButton elides a longer name in the middle.
    m_folder->setMaximumWidth(188);
    connect(m_folder, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->chooseFolder();
    });
    rowB->addWidget(m_folder, 0, Qt::AlignLeft);

    rowB->addWidget(buildDownloadControl());
    rowB->addStretch(1);
    return rowB;
}

// The primary button with the quality menu beside it.
QWidget* NotchDownloadView::buildDownloadControl()
{
    auto* control = new DownloadControl(m_content);
    // refresh() casts this back to DownloadControl with an unchecked static_cast, so no other kind
    // of widget may be stored here.
    m_downloadControl = control;
    auto* controlRow = new QHBoxLayout(control);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(1);
    m_primary = new CardButton(control);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    m_primary->setForeground(Qt::black);
    m_primary->setPadding(14);
    m_primary->setFixedHeight(36);
    // The capsule behind the button already fades when the action is disabled; dimming the button
    // too would fade it twice.
    m_primary->setDimWhenDisabled(false);
    connect(m_primary, &QPushButton::clicked, this, &NotchDownloadView::runPrimaryAction);
    controlRow->addWidget(m_primary);
    m_quality = new CardButton(control);
    m_quality->setObjectName(QStringLiteral("qualityMenu"));
    m_quality->setSymbol(QStringLiteral("chevron.down"), 10, QFont::Bold);
    m_quality->setForeground(Qt::black);
    m_quality->setFixedSize(30, 36);
    m_quality->setAccessibleName(QStringLiteral("Choose video quality or audio"));
    m_qualityMenu = new QMenu(m_quality);
    // The menu is filled anew each time it opens, so formats and ticks match the controller at
    // that moment and refresh() need not touch them.
    connect(m_qualityMenu, &QMenu::aboutToShow, this, &NotchDownloadView::rebuildQualityMenu);
    m_quality->setMenu(m_qualityMenu);
    controlRow->addWidget(m_quality);
    return control;
}

// Row C: the status line with the "Open in Vantle" button.
QWidget* NotchDownloadView::buildStatusRow()
{
    auto* statusHolder = new QWidget(m_content);
    // Symbol and spinner come and go with the state; the fixed height keeps the row from jumping
    // when they do.
    statusHolder->setFixedHeight(26);
    auto* rowC = new QHBoxLayout(statusHolder);
    rowC->setContentsMargins(0, 0, 0, 0);
    rowC->setSpacing(8);
    m_statusSymbol = symbolLabel(QStringLiteral("exclamationmark.circle"), 11, white(0.55), statusHolder);
    rowC->addWidget(m_statusSymbol);
    m_statusSpinner = new quickcard::Spinner(11, statusHolder);
    m_statusSpinner->setColor(Qt::white);
    rowC->addWidget(m_statusSpinner);
    m_statusText = new QLabel(statusHolder);
    m_statusText->setObjectName(QStringLiteral("status"));
    m_statusText->setTextFormat(Qt::PlainText);
    m_statusText->setFont(cardFont(10));
    // The text's own width is ignored, so a long message cannot widen the card; the label takes
    // whatever the stretch leaves it.
    m_statusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextColor(m_statusText, white(0.55));
    rowC->addWidget(m_statusText, 1);
    rowC->addSpacing(6);
    m_open = new CardButton(statusHolder);
    m_open->setObjectName(QStringLiteral("openInVantle"));
    m_open->setSymbol(QStringLiteral("arrow.up.right.square"), 13, QFont::Normal);
    m_open->setForeground(white(0.55));
    m_open->setFixedSize(23, 23);
    m_open->setToolTip(QStringLiteral("Open in Vantle"));
    m_open->setAccessibleName(QStringLiteral("Open download in Vantle"));
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->openApp();
    });
    rowC->addWidget(m_open);
    return statusHolder;
}

// The card's only connections to its models.
void NotchDownloadView::connectBindings()
{
    // The controller's published fields, and the job queued from the card in the download queue.
    if (m_controller)
        connect(m_controller, &ClipboardNotchController::changed, this, &NotchDownloadView::scheduleRefresh);
    if (m_queue) {
        connect(m_queue, &DownloadQueueModel::jobChanged, this, [this](const QUuid& id) {
            // An empty queuedJobID() equals no id, so before anything is queued from the card this
            // lets no job through.
            if (m_controller && m_controller->queuedJobID() == id)
                scheduleRefresh();
        });
        // The card's job appears as a new row of the queue (other jobs' ticks do not concern the card).
        const auto rowsCameOrWent = [this] {
            // The row signals are not matched to a job here, so while the card has a queued job
            // each insertion, removal or reset leads to a refresh, and without one they are
            // ignored.
            if (m_controller && m_controller->queuedJobID())
                scheduleRefresh();
        };
        connect(m_queue->listModel(), &QAbstractItemModel::rowsInserted, this, rowsCameOrWent);
        connect(m_queue->listModel(), &QAbstractItemModel::rowsRemoved, this, rowsCameOrWent);
        connect(m_queue->listModel(), &QAbstractItemModel::modelReset, this, rowsCameOrWent);
    }
}

// Three changes in one turn of the event loop set the flag once and start one timer, so the card
// is rewritten once, with the final values. Destroying the view cancels the timer, since the view
// is its context object.
void NotchDownloadView::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // The flag may be down by now, because refreshNow() can have done the work in the
        // meantime.
        if (m_refreshPending)
            refresh();
    });
}

// Brings the card up to date at once; refresh() also lowers the pending flag, so a timer already
// started then does nothing.
void NotchDownloadView::refreshNow()
{
    refresh();
}

void NotchDownloadView::refresh()
{
    // Lowered before the widgets are written, so a change signalled during the refresh can
    // schedule the next one.
    m_refreshPending = false;
    ++m_refreshCount;
    if (!m_controller)
        return;
    const ClipboardNotchController& c = *m_controller;
    // Texts, status icon and primary button come from this one snapshot and therefore agree with
    // each other; picture, audio switch and folder are read from the controller below.
    m_state = CardState::make(CardState::Inputs::of(c));
    // Once a job is queued, the choices that shaped it are locked: audio switch and folder are
    // disabled and the quality menu is hidden.
    const bool queued = c.queuedJobID().has_value();
    const bool choosing = c.isChoosingFolder();

    // Picture.
    m_picture->setUrl(c.thumbnailURL());
    // An image already on show is not covered by the spinner while loading goes on.
    m_pictureSpinner->setVisible(c.isLoading() && !m_picture->hasImage());
    m_picture->setPlaceholderSymbolVisible(!c.isLoading());
    if (c.video() && c.video()->duration) {
        m_badge->setText(ByteText::time(*c.video()->duration));
        // The badge must take its new size before the move, which keeps it 6 pixels from the lower
        // right corner: a badge of 40 by 18 goes to (124, 76).
        m_badge->adjustSize();
        m_badge->move(170 - 6 - m_badge->width(), 100 - 6 - m_badge->height());
        m_badge->show();
    } else {
        m_badge->hide();
    }

    m_title->setText(m_state.title);
    // QLabel does not elide by itself, so the text is cut to the label's current width, which is
    // why resizeEvent() asks for a refresh. A narrower label is treated as 100 wide, so that some
    // text survives, and the tooltip carries the whole subtitle.
    m_subtitle->setText(QFontMetrics(m_subtitle->font())
                            .elidedText(m_state.subtitle, Qt::ElideRight, std::max(m_subtitle->width(), 100)));
    m_subtitle->setToolTip(m_state.subtitle);
    // While the folder is being chosen, the controls that would leave or close the card are
    // disabled, as are the folder button and "Open in Vantle".
    m_options->setEnabled(!choosing);
    m_close->setEnabled(!choosing);

    // Audio switch.
    m_audio->setSymbol(c.audioOnly() ? QStringLiteral("music.note") : QStringLiteral("play.rectangle"), 14);
    m_audio->setShape(CardButton::Shape::circle, white(c.audioOnly() ? 0.23 : 0.1));
    m_audio->setEnabled(c.video().has_value() && !queued);
    const QString audioText = c.audioOnly() ? QStringLiteral("Switch to video") : QStringLiteral("Download audio only");
    m_audio->setToolTip(audioText);
    m_audio->setAccessibleName(c.audioOnly() ? QStringLiteral("Switch to video")
                                             : QStringLiteral("Switch to audio only"));

    // Folder.
    const QString folder = folderName(c.destination());
    // "/home/a/Music" appears as "Music", with the full path in the tooltip. An unchanged name
    // returns early in setLabel() and causes no new layout.
    m_folder->setLabel(folder, cardFont(12, QFont::Medium));
    m_folder->setToolTip(c.destination());
    m_folder->setAccessibleName(QStringLiteral("Choose download folder: ") + folder);
    m_folder->setEnabled(!queued && !choosing);

    // Download control.
    m_primary->setSymbol(m_state.primarySymbol, 13);
    m_primary->setLabel(m_state.primaryTitle, cardFont(13, QFont::DemiBold));
    m_primary->setEnabled(!m_state.primaryDisabled);
    m_primary->setAccessibleName(m_state.primaryAccessibleName);
    // When hidden, the menu button also gives up its place in the layout, so the capsule holds the
    // primary button alone.
    m_quality->setVisible(c.video().has_value() && !queued);
    static_cast<DownloadControl*>(m_downloadControl)->setDimmed(m_state.primaryDisabled);

    // Status line.
    m_statusSymbol->setVisible(m_state.statusIcon == CardState::StatusIcon::warning ||
                               m_state.statusIcon == CardState::StatusIcon::completed);
    // The other branch also runs for the spinner and for no icon at all; the symbol is hidden
    // then, so its glyph and colour do not matter.
    if (m_state.statusIcon == CardState::StatusIcon::completed) {
        m_statusSymbol->setText(symbols::glyph(QStringLiteral("checkmark.circle.fill")));
        setTextColor(m_statusSymbol, QColor(52, 199, 89));
    } else {
        m_statusSymbol->setText(symbols::glyph(QStringLiteral("exclamationmark.circle")));
        setTextColor(m_statusSymbol, white(0.55));
    }
    m_statusSpinner->setVisible(m_state.statusIcon == CardState::StatusIcon::spinner);
    m_statusText->setText(m_state.statusText);
    m_statusText->setToolTip(m_state.statusHelp);
    m_open->setEnabled(!choosing);
}

void NotchDownloadView::runPrimaryAction()
{
    if (!m_controller)
        return;
    // The decision is taken on the current state, not on what was last shown.
    const CardState now = CardState::make(CardState::Inputs::of(*m_controller));
    switch (now.primaryAction) {
    case CardState::Action::reveal: {
        DownloadQueueModel* queue = m_queue.data();
        if (queue && m_controller->queuedJobID()) {
            // The job is looked up again by id because it may have left the queue since; in that
            // case the click does nothing.
            if (const std::optional<DownloadJob> job = queue->job(*m_controller->queuedJobID()))
                queue->reveal(*job);
        }
        break;
    }
    case CardState::Action::openApp:
        m_controller->openApp();
        break;
    case CardState::Action::loadVideo:
        m_controller->loadVideo();
        break;
    case CardState::Action::download:
        m_controller->download();
        break;
    case CardState::Action::none:
        break;
    }
}

void NotchDownloadView::rebuildQualityMenu()
{
    // Deletes the actions the menu owns along with their connections, so entries and handlers do
    // not pile up from one opening to the next.
    m_qualityMenu->clear();
    if (!m_controller)
        return;
    for (const VideoFormat& format : m_controller->formats()) {
        QAction* action = m_qualityMenu->addAction(format.label());
        action->setData(format.id);
        action->setCheckable(true);
        // A format is ticked only while audio is off, since the selected format id alone does not
        // tell whether video is wanted; otherwise it could be ticked beside the audio entry.
        action->setChecked(!m_controller->audioOnly() && m_controller->selectedFormatID() == format.id);
        // The handler runs long after this loop, when the reference to the format may no longer be
        // valid, so it captures a copy of the id.
        const QString id = format.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_controller)
                m_controller->selectFormat(id);
        });
    }
    m_qualityMenu->addSeparator();
    QAction* audio = m_qualityMenu->addAction(QStringLiteral("Audio only \u00b7 MP3"));
    audio->setCheckable(true);
    audio->setChecked(m_controller->audioOnly());
    connect(audio, &QAction::triggered, this, [this] {
        // Sets audio instead of toggling it as the round switch does: choosing the entry while it
        // is ticked keeps audio on, and the tick is set afresh at the next opening.
        if (m_controller)
            m_controller->selectAudio(true);
    });
}

void NotchDownloadView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fills the whole widget, inset included, within the outline; the pixels outside the curved
    // corners are left untouched.
    p.fillPath(cardShape(QRectF(rect())), Qt::black);
}

void NotchDownloadView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Needed for the subtitle, which is elided to a measured width. Scheduling it folds a run of
    // resize events in one turn into one refresh.
    scheduleRefresh();
}
