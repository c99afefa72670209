/*
 * Lays out the page as a column of cards that leads from a video link over its caption tracks to a
 * text to search, copy and save. The workspace holds the link, tracks, transcript and its own
 * error; the page adds the search query, the current match, the copied flag and a local error.
 * Workspace signals and the page's own setters go through scheduleRefresh(), and refresh() then
 * writes the combined state into the widgets. The build functions create those widgets, so they
 * must all have run before the first refresh().
 */
#include "views/transcript/TranscriptView.h"

#include "platform/DesktopServices.h"
#include "platform/Files.h"
#include "transcript/TranscriptWorkspace.h"
#include "ui/FieldText.h"
#include "ui/PrimaryButton.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "views/transcript/TranscriptBox.h"
#include "views/transcript/TranscriptPalette.h"
#include "views/transcript/TranscriptTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The start of every message of a failed save.
const QString kSaveFailure = QStringLiteral("Could not save the transcript: ");

// Plain text format, because QLabel would otherwise guess and could render a video title
// containing tags as rich text. Secondary labels take their colour from the placeholder role of
// the palette.
QLabel* label(const QString& text, const QFont& font, QWidget* parent, bool secondary = false)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    if (secondary)
        l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

// Works on labels that draw with the WindowText role; a label made with secondary set reads
// PlaceholderText and would keep its colour.
void paintRed(QWidget* widget)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, TranscriptPalette::red());
    widget->setPalette(p);
}

QVBoxLayout* column(QWidget* owner, int spacing, const QMargins& margins = {})
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QColor softRed()
{
    return TranscriptPalette::softRed();
}

QColor textBackground()
{
    return QApplication::palette().color(QPalette::Base);
}

QColor border()
{
    return TranscriptPalette::border();
}

// A number badge on soft red: the step headings' and the help panel's.
QWidget* badge(const QString& number, int side, qreal radius, QWidget* parent)
{
    auto* box = new TranscriptBox(radius, softRed, nullptr, parent);
    box->setFixedSize(side, side);
    auto* layout = column(box, 0);
    QFont font = Theme::font(TextStyle::caption, QFont::Bold);
    font.setStyleHint(QFont::Monospace);
    auto* text = label(number, font, box);
    paintRed(text);
    layout->addWidget(text, 0, Qt::AlignCenter);
    return box;
}

// A step heading: badge, title and detail.
QLayout* stepTitle(const QString& number, const QString& title, const QString& detail, QWidget* parent)
{
    auto* layout = row(12);
    layout->addWidget(badge(number, 30, 9, parent), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    texts->addWidget(label(title, Theme::systemFont(16, QFont::DemiBold), parent));
    texts->addWidget(label(detail, Theme::font(TextStyle::caption), parent, true));
    layout->addLayout(texts, 1);
    return layout;
}

// A card of the page: a column inset 20 on the quiet surface of radius 18.
QuietSurface* card(QVBoxLayout*& layout, int spacing, QWidget* parent)
{
    // layout is an out parameter: the caller's null pointer comes back as the card's column, ready
    // to be filled.
    auto* surface = new QuietSurface(18, false, parent);
    layout = column(surface, spacing, {20, 20, 20, 20});
    return surface;
}

// Drawn without frame or background of its own, since the TranscriptBox around it supplies both.
QLineEdit* plainField(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    return field;
}

// The hero card's surface: soft red fading into the control background, bordered in faint red.
class HeroSurface : public QWidget {
public:
    explicit HeroSurface(QWidget* parent) : QWidget(parent)
    {
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a unit in on each side, so the border of width 1 centred on the path stays inside
        // the widget: at width 100 the path runs from 0.5 to 99.5 and the stroke from 0 to 100.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 20, 20);
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        const QColor base = Theme::shared().controlBackground();
        // The mix is computed per channel and comes out opaque. On a white base it gives about
        // 0.987 red, 0.928 green and 0.927 blue.
        QColor top = base;
        const QColor red = TranscriptPalette::red();
        // softRed over the control background
        top.setRgbF(base.redF() * 0.91f + red.redF() * 0.09f, base.greenF() * 0.91f + red.greenF() * 0.09f,
                    base.blueF() * 0.91f + red.blueF() * 0.09f);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, base);
        painter.fillPath(path, gradient);
        painter.setPen(QPen(TranscriptPalette::red(0.13), 1));
        painter.drawPath(path);
    }
};

} // namespace

TranscriptView::TranscriptView(TranscriptWorkspace* workspace, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_hooks(std::move(hooks))
{
    setWindowTitle(QStringLiteral("YouTube Video to Text"));
    auto* outer = column(this, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setBackgroundRole(QPalette::Window);
    outer->addWidget(m_scroll);

    auto* page = new QWidget(m_scroll);
    page->setBackgroundRole(QPalette::Window);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(24, 28, 24, 28);
    auto* content = new QWidget(page);
    content->setMaximumWidth(760);
    auto* cards = column(content, 18);
    // The content takes all the width up to its maximum of 760 and the stretches share the rest: a
    // page 1000 wide has 952 between the margins, which leaves 96 on either side.
    centring->addStretch(0);
    centring->addWidget(content, 1);
    centring->addStretch(0);

    cards->addWidget(buildHero());
    cards->addWidget(buildLinkCard());
    cards->addWidget(buildErrorCard());
    cards->addWidget(buildProgressCard());
    cards->addWidget(buildCaptionCard());
    cards->addWidget(buildTranscriptCard());
    cards->addStretch(1);
    m_scroll->setWidget(page);

    const auto changed = [this] { scheduleRefresh(); };
    connect(m_workspace, &TranscriptWorkspace::linkTextChanged, this, changed);
    connect(m_workspace, &TranscriptWorkspace::titleChanged, this, changed);
    connect(m_workspace, &TranscriptWorkspace::tracksChanged, this, changed);
    connect(m_workspace, &TranscriptWorkspace::selectedTrackIDChanged, this, changed);
    // Goes to a slot of its own, since a new transcript also invalidates the search, the current
    // match and the copied mark.
    connect(m_workspace, &TranscriptWorkspace::transcriptChanged, this, &TranscriptView::transcriptChanged);
    connect(m_workspace, &TranscriptWorkspace::isWorkingChanged, this, changed);
    connect(m_workspace, &TranscriptWorkspace::phaseChanged, this, changed);
    connect(m_workspace, &TranscriptWorkspace::errorChanged, this, changed);
    refresh();
}

// The sheet is a child of the window, not of this page, so it would otherwise outlive the page.
// The pointer is empty once the sheet has been closed and deleted.
TranscriptView::~TranscriptView()
{
    if (m_sheet)
        delete m_sheet.data();
}

QWidget* TranscriptView::buildHero()
{
    auto* hero = new HeroSurface(this);
    auto* layout = column(hero, 15, {23, 23, 23, 23});

    auto* top = row(0);
    top->addStretch(1);
    auto* signIn = new SecondaryButton(QStringLiteral("YouTube sign-in"), hero);
    signIn->setSymbol(QStringLiteral("person.crop.circle"));
    signIn->setFont(Theme::font(TextStyle::caption));
    connect(signIn, &QPushButton::clicked, this, &TranscriptView::openSignInSettings);
    top->addWidget(signIn, 0, Qt::AlignTop);
    layout->addLayout(top);

    auto* middle = row(18);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(7);
    QFont titleFont = Theme::systemFont(29, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
    texts->addWidget(label(QStringLiteral("YouTube Video to Text"), titleFont, hero));
    auto* summary = label(QStringLiteral("Extract captions into text you can search, copy, and save."),
                          Theme::font(TextStyle::callout), hero, true);
    summary->setWordWrap(true);
    texts->addWidget(summary);
    middle->addLayout(texts, 1);
    auto* tile = new TranscriptBox(
        17, [] { return TranscriptPalette::red(0.1); }, nullptr, hero);
    tile->setFixedSize(62, 62);
    auto* tileLayout = column(tile, 0);
    auto* symbol = new SymbolView(QStringLiteral("text.bubble.fill"), 32, tile);
    symbol->setWeight(QFont::Light);
    symbol->setColor(TranscriptPalette::red());
    tileLayout->addWidget(symbol, 0, Qt::AlignCenter);
    middle->addWidget(tile, 0, Qt::AlignVCenter);
    layout->addLayout(middle);

    layout->addWidget(label(QStringLiteral("Works with manual and automatic captions. No video or audio download."),
                            Theme::font(TextStyle::caption), hero, true));
    return hero;
}

QWidget* TranscriptView::buildLinkCard()
{
    QVBoxLayout* layout = nullptr;
    auto* surface = card(layout, 14, this);
    layout->addLayout(stepTitle(QStringLiteral("01"), QStringLiteral("Add a YouTube link"),
                                QStringLiteral("Paste a single video URL to find its captions."), surface));

    auto* fieldBox = new TranscriptBox(11, textBackground, border, surface);
    auto* fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(14, 12, 14, 12);
    fieldRow->setSpacing(11);
    auto* linkSymbol = new SymbolView(QStringLiteral("link"), 13, fieldBox);
    linkSymbol->setTone(SymbolView::Tone::secondary);
    fieldRow->addWidget(linkSymbol);
    m_linkField = plainField(QStringLiteral("https://www.youtube.com/watch?v=\u2026"), fieldBox);
    m_linkField->setAccessibleName(QStringLiteral("YouTube video link"));
    fieldRow->addWidget(m_linkField, 1);
    layout->addWidget(fieldBox);
    // textChanged also fires when code sets the text. refresh() shows the workspace's own link
    // here, and the comparison stops that from being taken for an edit that clears the results.
    connect(m_linkField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == m_workspace->linkText())
            return;
        m_workspace->setLinkText(text);
        // Every edit of the link starts over: the old link's tracks, text and errors go.
        setLocalError(std::nullopt);
        m_workspace->resetForNewLink();
    });
    connect(m_linkField, &QLineEdit::returnPressed, this, [this] { m_workspace->analyze(); });

    auto* buttons = row(8);
    m_paste = new SecondaryButton(QStringLiteral("Paste link"), surface);
    m_paste->setSymbol(QStringLiteral("doc.on.clipboard"));
    connect(m_paste, &QPushButton::clicked, this, &TranscriptView::pasteLink);
    buttons->addWidget(m_paste);
    buttons->addStretch(1);
    m_find = new PrimaryButton(QStringLiteral("Find captions"), surface);
    m_find->setSymbol(QStringLiteral("arrow.right"));
    connect(m_find, &QPushButton::clicked, this, [this] { m_workspace->analyze(); });
    buttons->addWidget(m_find);
    layout->addLayout(buttons);
    return surface;
}

QWidget* TranscriptView::buildErrorCard()
{
    auto* box = new TranscriptBox(12, softRed, nullptr, this);
    m_errorCard = box;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(8);
    auto* symbol = new SymbolView(QStringLiteral("exclamationmark.circle.fill"), 13, box);
    symbol->setColor(TranscriptPalette::red());
    layout->addWidget(symbol, 0, Qt::AlignTop);
    m_errorLabel = label(QString(), Theme::font(TextStyle::callout), box);
    paintRed(m_errorLabel);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_errorLabel, 1);
    return box;
}

QWidget* TranscriptView::buildProgressCard()
{
    auto* surface = new QuietSurface(13, false, this);
    m_progressCard = surface;
    auto* layout = new QHBoxLayout(surface);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(11);
    auto* spinner = new QProgressBar(surface);
    // Minimum and maximum both 0 turn the bar into a busy indicator, which needs no known amount
    // of work.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 6);
    layout->addWidget(spinner);
    m_phase = label(QString(), Theme::font(TextStyle::callout, QFont::Medium), surface);
    layout->addWidget(m_phase);
    layout->addStretch(1);
    auto* cancel = new SecondaryButton(QStringLiteral("Cancel"), surface);
    connect(cancel, &QPushButton::clicked, this, [this] { m_workspace->cancel(); });
    layout->addWidget(cancel);
    return surface;
}

QWidget* TranscriptView::buildCaptionCard()
{
    QVBoxLayout* layout = nullptr;
    auto* surface = card(layout, 14, this);
    m_captionCard = surface;
    layout->addLayout(stepTitle(QStringLiteral("02"), QStringLiteral("Choose captions"),
                                QStringLiteral("Select a language to extract."), surface));

    auto* video = new TranscriptBox(10, softRed, nullptr, surface);
    auto* videoRow = new QHBoxLayout(video);
    videoRow->setContentsMargins(12, 12, 12, 12);
    videoRow->setSpacing(9);
    auto* play = new SymbolView(QStringLiteral("play.rectangle.fill"), 13, video);
    play->setColor(TranscriptPalette::red());
    videoRow->addWidget(play);
    m_videoTitle = label(QString(), Theme::font(TextStyle::callout, QFont::Medium), video);
    m_videoTitle->setWordWrap(true);
    videoRow->addWidget(m_videoTitle, 1);
    m_trackCount = label(QString(), Theme::font(TextStyle::caption), video, true);
    videoRow->addWidget(m_trackCount);
    layout->addWidget(video);

    m_picker = new QComboBox(surface);
    m_picker->setAccessibleName(QStringLiteral("Caption track"));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes only from a choice by the user, unlike currentIndexChanged, so the index
    // that refresh() sets is not sent back to the workspace.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QString id = m_picker->itemData(index).toString();
        m_workspace->setSelectedTrackID(id);
    });
    auto* pickerRow = row(8);
    pickerRow->addWidget(label(QStringLiteral("Caption track"), Theme::font(TextStyle::callout), surface));
    pickerRow->addWidget(m_picker);
    pickerRow->addStretch(1);
    layout->addLayout(pickerRow);

    auto* bottom = row(8);
    m_captionNote = label(QString(), Theme::font(TextStyle::caption), surface, true);
    m_captionNote->setWordWrap(true);
    bottom->addWidget(m_captionNote, 1);
    m_extract = new PrimaryButton(QStringLiteral("Extract text"), surface);
    m_extract->setSymbol(QStringLiteral("text.alignleft"));
    connect(m_extract, &QPushButton::clicked, this, [this] { m_workspace->extract(); });
    bottom->addWidget(m_extract);
    layout->addLayout(bottom);
    return surface;
}

QWidget* TranscriptView::buildTranscriptCard()
{
    QVBoxLayout* layout = nullptr;
    auto* surface = card(layout, 15, this);
    m_transcriptCard = surface;
    layout->addLayout(stepTitle(QStringLiteral("03"), QStringLiteral("Your transcript"),
                                QStringLiteral("Search the text or take it with you."), surface));

    auto* searchBox = new TranscriptBox(10, textBackground, border, surface);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(12, 10, 12, 10);
    searchRow->setSpacing(8);
    auto* glass = new SymbolView(QStringLiteral("magnifyingglass"), 13, searchBox);
    glass->setTone(SymbolView::Tone::secondary);
    searchRow->addWidget(glass);
    m_searchField = plainField(QStringLiteral("Search transcript"), searchBox);
    m_searchField->setAccessibleName(QStringLiteral("Search transcript"));
    searchRow->addWidget(m_searchField, 1);
    m_clearSearch = new QPushButton(searchBox);
    m_clearSearch->setFlat(true);
    m_clearSearch->setCursor(Qt::ArrowCursor);
    // The icon is painted in a fixed colour, so it is made anew at each theme change. The
    // connection has the button as its context and ends with it.
    const auto paintClear = [this] {
        m_clearSearch->setIcon(symbols::icon(QStringLiteral("xmark.circle.fill"), 16, Theme::shared().secondaryText()));
    };
    paintClear();
    connect(&Theme::shared(), &Theme::changed, m_clearSearch, paintClear);
    m_clearSearch->setAccessibleName(QStringLiteral("Clear search"));
    m_clearSearch->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    searchRow->addWidget(m_clearSearch);
    layout->addWidget(searchBox);
    connect(m_searchField, &QLineEdit::textChanged, this, &TranscriptView::setSearchQuery);
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { moveMatch(1); });
    // The query is cleared, not the field: the next refresh shows the empty query there and hides
    // this button, so the focus moves to the field beforehand.
    connect(m_clearSearch, &QPushButton::clicked, this, [this] {
        setSearchQuery(QString());
        m_searchField->setFocus(Qt::OtherFocusReason);
    });

    auto* matchRow = row(10);
    QFont matchFont = Theme::font(TextStyle::caption);
    matchFont.setStyleHint(QFont::Monospace);
    m_matchLabel = label(QString(), matchFont, surface, true);
    matchRow->addWidget(m_matchLabel);
    matchRow->addStretch(1);
    m_previous = new SecondaryButton(QString(), 9, 5, surface);
    m_previous->setSymbol(QStringLiteral("chevron.up"));
    m_previous->setToolTip(QStringLiteral("Previous match"));
    m_previous->setAccessibleName(QStringLiteral("Previous match"));
    connect(m_previous, &QPushButton::clicked, this, [this] { moveMatch(-1); });
    matchRow->addWidget(m_previous);
    m_next = new SecondaryButton(QString(), 9, 5, surface);
    m_next->setSymbol(QStringLiteral("chevron.down"));
    m_next->setToolTip(QStringLiteral("Next match"));
    m_next->setAccessibleName(QStringLiteral("Next match"));
    connect(m_next, &QPushButton::clicked, this, [this] { moveMatch(1); });
    matchRow->addWidget(m_next);
    layout->addLayout(matchRow);

    auto* textBox = new TranscriptBox(12, textBackground, border, surface);
    textBox->setFixedHeight(350);
    auto* textLayout = column(textBox, 0, {1, 1, 1, 1});
    m_text = new TranscriptTextView(textBox);
    textLayout->addWidget(m_text);
    layout->addWidget(textBox);

    auto* bottom = row(10);
    m_words = label(QString(), Theme::font(TextStyle::caption), surface, true);
    bottom->addWidget(m_words);
    bottom->addStretch(1);
    m_copy = new SecondaryButton(QStringLiteral("Copy text"), surface);
    m_copy->setSymbol(QStringLiteral("doc.on.doc"));
    connect(m_copy, &QPushButton::clicked, this, &TranscriptView::copyText);
    bottom->addWidget(m_copy);
    m_save = new PrimaryButton(QStringLiteral("Save .txt\u2026"), surface);
    m_save->setSymbol(QStringLiteral("square.and.arrow.down"));
    connect(m_save, &QPushButton::clicked, this, &TranscriptView::saveText);
    bottom->addWidget(m_save);
    layout->addLayout(bottom);
    return surface;
}

// Merges a burst of changes into one refresh. The first call starts a timer of 0, which fires once
// control is back in the event loop, and further calls until then return at once: three workspace
// signals from one action lead to one refresh(). With this as its context the timer does nothing
// if the page is destroyed first.
void TranscriptView::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a change arriving during it schedules another one
        // instead of being lost.
        m_refreshPending = false;
        refresh();
    });
}

// The old query, match index and copied mark belong to the old text. They are cleared at once,
// while the widgets follow at the scheduled refresh.
void TranscriptView::transcriptChanged()
{
    m_searchQuery.clear();
    m_activeMatch = 0;
    m_copied = false;
    scheduleRefresh();
}

// Forgets only what the page itself holds; link, tracks and transcript stay in the workspace.
// Refreshes directly and not by timer, so the page is up to date when it comes back on screen.
void TranscriptView::resetViewState()
{
    m_localError.reset();
    m_searchQuery.clear();
    m_activeMatch = 0;
    m_copied = false;
    refresh();
}

// A local error hides the workspace's until it is cleared with nullopt. An empty clipboard or a
// failed save sets it; an edited link, a pasted link, a later successful save or a return to the
// page can clear it.
void TranscriptView::setLocalError(const std::optional<QString>& error)
{
    m_localError = error;
    scheduleRefresh();
}

// A new query starts at its first hit, as the old index could lie beyond the new list. The same
// query again keeps the current match.
void TranscriptView::setSearchQuery(const QString& query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    m_activeMatch = 0;
    scheduleRefresh();
}

QString TranscriptView::errorText() const
{
    if (m_localError)
        return *m_localError;
    return m_workspace->error().value_or(QString());
}

// Searches the transcript anew on each call and stores nothing, so the hits cannot fall behind the
// text or the query. Callers that need the list more than once should keep the result, as
// refresh() does.
QList<TextRange> TranscriptView::matches() const
{
    return TranscriptSearch::ranges(m_workspace->transcript(), m_searchQuery);
}

QString TranscriptView::matchLabelText() const
{
    return matchLabelText(m_searchQuery.isEmpty() ? 0 : matches().size());
}

// Takes the count from the caller, so that refresh() searches once. m_activeMatch counts from 0
// and the label from 1: index 2 among 7 hits reads "3 of 7 matches".
QString TranscriptView::matchLabelText(qsizetype count) const
{
    if (m_searchQuery.isEmpty())
        return QStringLiteral("Search within the transcript");
    if (count > 0)
        return QStringLiteral("%1 of %2 matches").arg(m_activeMatch + 1).arg(count);
    return QStringLiteral("No matches");
}

// Counts the steps from space into non-space, so a run of spaces or line breaks separates words
// just once and punctuation standing alone is a word. In "one  two" the o raises the count to 1,
// the two spaces end the word, and the t raises it to 2. An empty text gives 0.
int TranscriptView::wordCount(const QString& text)
{
    int count = 0;
    bool inWord = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

QString TranscriptView::wordCountText() const
{
    const int words = wordCount(m_workspace->transcript());
    return words == 1 ? QStringLiteral("1 word") : QStringLiteral("%1 words").arg(words);
}

// Copies the state of workspace and page into the widgets, so it can run any number of times after
// construction. No part of it depends on which signal led here.
void TranscriptView::refresh()
{
    const bool working = m_workspace->isWorking();

    fieldtext::show(m_linkField, m_workspace->linkText());
    m_find->setEnabled(!working);

    const QString error = errorText();
    // Asks whether an error exists, not whether its text is empty, so an error without a message
    // still shows the card.
    m_errorCard->setVisible(m_localError.has_value() || m_workspace->error().has_value());
    m_errorLabel->setText(error);

    m_progressCard->setVisible(working);
    m_phase->setText(m_workspace->phase());

    const QList<SubtitleTrack> tracks = m_workspace->tracks();
    m_captionCard->setVisible(!tracks.isEmpty());
    m_videoTitle->setText(m_workspace->title());
    m_trackCount->setText(tracks.size() == 1 ? QStringLiteral("1 track")
                                             : QStringLiteral("%1 tracks").arg(tracks.size()));
    {
        const QSignalBlocker quiet(m_picker);
        // Items are rebuilt only if the count, an id or a label differs. A refresh caused by
        // typing in the search field therefore leaves the picker's list as it is.
        bool same = m_picker->count() == tracks.size();
        for (qsizetype i = 0; same && i < tracks.size(); ++i)
            same = m_picker->itemData(int(i)).toString() == tracks[i].id() &&
                   m_picker->itemText(int(i)) == tracks[i].label();
        if (!same) {
            m_picker->clear();
            for (const SubtitleTrack& track : tracks)
                m_picker->addItem(track.label(), track.id());
        }
        // findData() gives -1 for an id that is not in the list, and index -1 leaves the picker
        // without a selection.
        m_picker->setCurrentIndex(m_picker->findData(m_workspace->selectedTrackID()));
    }
    m_picker->setEnabled(!working);
    const std::optional<SubtitleTrack> selected = m_workspace->selectedTrack();
    m_captionNote->setText(selected && selected->automatic
                               ? QStringLiteral("Automatically generated captions may contain errors.")
                               : QStringLiteral("Manual captions are provided by the video creator."));
    m_extract->setEnabled(m_workspace->canExtract());

    const QString transcript = m_workspace->transcript();
    m_transcriptCard->setVisible(!transcript.isEmpty());
    fieldtext::show(m_searchField, m_searchQuery);
    m_clearSearch->setVisible(!m_searchQuery.isEmpty());
    // One search serves the label, both buttons and the highlights, so they agree within a
    // refresh.
    const QList<TextRange> found = matches();
    m_matchLabel->setText(matchLabelText(found.size()));
    m_previous->setEnabled(!found.isEmpty());
    m_next->setEnabled(!found.isEmpty());
    // Also while hidden, so that the same text extracted again counts as new and starts at the top.
    m_text->apply(transcript, found, m_activeMatch);
    m_words->setText(wordCountText());
    m_copy->setText(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy text"));
    m_copy->setSymbol(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}

// Puts the link into the workspace first, because analyze() is handed no link of its own. The
// field catches up at the scheduled refresh; its handler then finds text equal to the workspace's
// and returns. An empty clipboard, or one with only spaces, sets an error and leaves the link
// alone.
void TranscriptView::pasteLink()
{
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    if (text.isEmpty()) {
        setLocalError(QStringLiteral("The clipboard has no link."));
        return;
    }
    setLocalError(std::nullopt);
    m_workspace->setLinkText(text);
    m_workspace->analyze();
}

// The button keeps its Copied look until the transcript changes or the page is left and shown
// again; no timer resets it.
void TranscriptView::copyText()
{
    QGuiApplication::clipboard()->setText(m_workspace->transcript());
    m_copied = true;
    scheduleRefresh();
}

// A cancelled panel returns before anything is written or any error is touched. The transcript is
// read only after chooseSaveFile() has returned, so the text of that moment is saved.
void TranscriptView::saveText()
{
    const std::optional<QString> path = platform::DesktopServices::shared().chooseSaveFile(
        QStringLiteral("Transcript.txt"), QStringLiteral("Plain text"), QStringLiteral("txt"));
    if (!path || path->isEmpty())
        return;
    // Written beside the target, checked, and moved over it in one step: a failed write leaves the old file
    // as it was and no file under a new name.
    // A link chosen in the panel is followed: the file it points to is the one replaced.
    const QFileInfo chosen(*path);
    // exists() follows the link, so a link whose target is gone fails the test and its own path is
    // used; canonicalFilePath() would return an empty string for it.
    const QString target = chosen.isSymLink() && chosen.exists() ? chosen.canonicalFilePath() : *path;
    const QByteArray bytes = m_workspace->transcript().toUtf8();
    QString reason;
    if (!platform::files::writeWholeFile(target, bytes, true, &reason)) {
        // The fixed prefix marks the error as one from saving, by which a later successful save
        // recognises it. Another message, such as the one about the empty clipboard, stays after a
        // save.
        setLocalError(kSaveFailure + reason);
        return;
    }
    // Saved: what an earlier save said goes away.
    if (m_localError && m_localError->startsWith(kSaveFailure))
        setLocalError(std::nullopt);
}

// Steps through the hits and wraps at both ends. Adding count before the remainder keeps it from
// going negative for a step of -1: with 5 hits, index 0 gives (0 - 1 + 5) % 5 = 4, and index 4
// with step 1 gives 10 % 5 = 0.
void TranscriptView::moveMatch(int step)
{
    const qsizetype count = matches().size();
    // Return in the search field gets here even when the buttons are disabled, and a remainder by
    // 0 is undefined.
    if (count == 0)
        return;
    m_activeMatch = int((m_activeMatch + step + count) % count);
    scheduleRefresh();
}

// Keeps to one sheet: while it is open a second click raises it. The dialog is made before its
// content because the content's close callback needs it.
void TranscriptView::openSignInSettings()
{
    if (m_sheet) {
        m_sheet->raise();
        return;
    }
    // A guarded pointer, captured by value in the callback: it turns null when the dialog is
    // deleted, so a late call does nothing.
    QPointer<QDialog> sheet = new QDialog(window());
    sheet->setWindowTitle(QStringLiteral("YouTube sign-in"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumSize(520, 470);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* settings = m_hooks.signInSettings ? m_hooks.signInSettings(m_workspace->connectionCheckURL(),
                                                                        [sheet] {
                                                                            if (sheet)
                                                                                sheet->close();
                                                                        })
                                               : nullptr;
    // No hook or no widget from it: the unused dialog is deleted and the other hook, if set, takes
    // over. m_sheet has not been assigned yet, so the next click starts afresh.
    if (!settings) {
        delete sheet.data();
        if (m_hooks.showSignInSettingsElsewhere)
            m_hooks.showSignInSettingsElsewhere();
        return;
    }
    auto* layout = column(sheet, 0);
    auto* scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* inset = new QWidget(scroll);
    auto* insetLayout = column(inset, 0, {24, 24, 24, 24});
    // Hands the widget to the sheet: it becomes a descendant of the dialog and is deleted with it.
    settings->setParent(inset);
    insetLayout->addWidget(settings);
    insetLayout->addStretch(1);
    scroll->setWidget(inset);
    layout->addWidget(scroll);
    m_sheet = sheet;
    sheet->open();
}

// Pairs with hideEvent(): the flag set there is used up here, so one absence causes one reset, and
// a show without it, such as after minimising, keeps the state.
void TranscriptView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Back on screen after another page was shown: the page's own state starts afresh.
    if (m_leftScreen) {
        m_leftScreen = false;
        resetViewState();
    }
}

// Records the absence only; the reset waits for showEvent(), so a hidden page keeps its state
// until then.
void TranscriptView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only leaving the page counts, not the window being minimised or closed.
    if (window() && window()->isVisible() && !window()->isMinimized())
        m_leftScreen = true;
}
