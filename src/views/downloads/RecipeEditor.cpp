/*
 * Runs the form for one recipe on top of a RecipeDraft. The constructor makes the draft, builds
 * header, form and footer, and then calls refresh() once. From then on control goes round one
 * loop: an input writes its value into m_state and calls refresh(), which brings the dependent
 * widgets in line with it, down to whether the confirm button is enabled. Typed text flows only
 * from the field to the draft once the form is built. Confirming checks the draft again, hands its
 * finished copy to the callback and closes. refresh() uses widgets from the form and the footer,
 * so it must not run before both exist.
 */
#include "views/downloads/RecipeEditor.h"

#include "platform/DesktopServices.h"
#include "ui/PrimaryButton.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using viewkit::column;
using viewkit::row;
using viewkit::text;
using viewkit::Tone;
using viewkit::wrappingText;

namespace {

// One line of a path, cut in the middle when it does not fit; the tooltip keeps the whole path.
class PathLabel : public QLabel {
public:
    explicit PathLabel(QWidget* parent) : QLabel(parent)
    {
        // Left to itself, QLabel guesses the format, and a folder name that looks like markup
        // could be drawn as rich text.
        setTextFormat(Qt::PlainText);
        // The ignored width policy keeps the length of the text out of the layout: the row gives
        // the label its width and the label cuts the path to fit. Otherwise a long path would ask
        // for more room than the fixed window has.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setPath(const QString& path)
    {
        // The whole path is kept apart from the label's text, which holds only the cut version.
        // Each later cut starts from m_path, so nothing is lost when the label shrinks and grows
        // again.
        m_path = path;
        setToolTip(path);
        setAccessibleName(path);
        elide();
    }
    QString path() const { return m_path; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // The label already has its new width here, so a wider one gets back characters that a
        // narrower one had cut.
        elide();
    }

private:
    // The floor of 40 covers a label without a real width yet: at width 0 the path is cut for 40
    // pixels, at width 300 for 300. A font change alone does not cut the text again, so the font
    // is set before the first setPath().
    void elide() { setText(fontMetrics().elidedText(m_path, Qt::ElideMiddle, qMax(40, width()))); }
    QString m_path;
};

// A hairline in the primary colour at a low opacity, following the colour scheme.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is asked for at each paint and not stored, so a repaint is enough to follow a
        // changed scheme.
        p.fillRect(rect(), Theme::shared().primary(0.1));
    }
};

QWidget* divider(QWidget* parent)
{
    return new Hairline(parent);
}

QComboBox* picker(const QString& accessibleName, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setAccessibleName(accessibleName);
    // The width follows the entries, including one added later for a stored value outside the
    // usual choices.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// A picker with its title before it; the title is the picker's buddy, so assistive technology names the
// picker by it.
QWidget* titledPicker(const QString& title, QComboBox* box, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = row(holder, 10);
    QLabel* caption = text(title, Theme::font(TextStyle::body), Tone::primary, holder);
    caption->setBuddy(box);
    // The builders create the picker under another parent. Moving it under the holder makes title
    // and picker show, hide and go away together.
    box->setParent(holder);
    layout->addWidget(caption);
    layout->addWidget(box);
    layout->addStretch(1);
    return holder;
}

QLabel* note(const QString& text, QWidget* parent)
{
    return wrappingText(text, Theme::font(TextStyle::caption), Tone::secondary, parent);
}

} // namespace

// The builders read m_state and m_temporary, so both are set before the body runs. Only the form
// has a stretch factor and takes the height left between header and footer. refresh() comes last
// because it dereferences widgets made by buildForm() and buildFooter().
RecipeEditor::RecipeEditor(const DownloadRecipe& recipe, bool temporary, Save save, QWidget* parent)
    : QDialog(parent), m_state(RecipeDraft::from(recipe)), m_temporary(temporary), m_save(std::move(save))
{
    setObjectName(QStringLiteral("recipeEditor"));
    setWindowTitle(temporary ? QStringLiteral("Adjust this download") : QStringLiteral("Edit recipe"));
    // The window keeps its size while rows appear and disappear; the form scrolls instead.
    setFixedSize(540, 580);
    auto* layout = column(this, 0);
    layout->addWidget(buildHeader());
    layout->addWidget(divider(this));
    layout->addWidget(buildForm(), 1);
    layout->addWidget(divider(this));
    layout->addWidget(buildFooter());
    refresh();
}

// MP4 and MP3 return from their cases. Original leaves the switch and shares the last return with
// a value outside the enum, so the note is never empty.
QString RecipeEditor::fileTypeNote(RecipeFileType type)
{
    switch (type) {
    case RecipeFileType::mp4:
        return QStringLiteral("Selects available H.264/HEVC video with compatible audio. The highest compatible "
                              "resolution may be lower than the source. No automatic video conversion.");
    case RecipeFileType::mp3:
        return QStringLiteral("Extracts the soundtrack as MP3. Its final size depends on encoding.");
    case RecipeFileType::original:
        break;
    }
    return QStringLiteral("Keeps the original video codecs and quality. Sources that need conversion to play in any "
                          "player save as MKV or their original format. Convert them after downloading if needed.");
}

// The second value of a pair is what a recipe keeps in its symbol; the first is only the label. If
// a symbol name changes here, recipes stored with the old name no longer match and show up as an
// extra entry in the picker.
QList<std::pair<QString, QString>> RecipeEditor::iconChoices()
{
    return {
        {QStringLiteral("Sliders"), QStringLiteral("slider.horizontal.3")},
        {QStringLiteral("Film"), QStringLiteral("film")},
        {QStringLiteral("Music"), QStringLiteral("music.note")},
        {QStringLiteral("Leaf"), QStringLiteral("leaf")},
        {QStringLiteral("Sparkles"), QStringLiteral("sparkles")},
        {QStringLiteral("Archive"), QStringLiteral("archivebox")},
    };
}

// Stored heights are matched against this list exactly: 1080 finds its entry, while 900 finds none
// and gets one of its own in buildVideoOptions().
QList<qint64> RecipeEditor::qualityChoices()
{
    return {0, 2160, 1440, 1080, 720, 480, 360};
}

QWidget* RecipeEditor::buildHeader()
{
    auto* header = new QWidget(this);
    auto* layout = row(header, 0, QMargins(24, 24, 24, 24));
    auto* texts = new QWidget(header);
    auto* stack = column(texts, 5);
    QLabel* title = text(m_temporary ? QStringLiteral("Adjust this download") : QStringLiteral("Edit recipe"),
                         Theme::font(TextStyle::title2, QFont::DemiBold), Tone::primary, texts);
    title->setObjectName(QStringLiteral("editorTitle"));
    QLabel* subtitle = text(m_temporary ? QStringLiteral("Your saved recipe stays as it is.")
                                        : QStringLiteral("Preferences you can use again and again."),
                            Theme::font(TextStyle::caption), Tone::secondary, texts);
    subtitle->setObjectName(QStringLiteral("editorSubtitle"));
    stack->addWidget(title);
    stack->addWidget(subtitle);
    layout->addWidget(texts);
    layout->addStretch(1);
    return header;
}

// Puts a caption above the content and takes the content over from whatever parent it had, so that
// both belong to the returned holder.
QWidget* RecipeEditor::field(const QString& title, QWidget* content, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = column(holder, 9);
    QLabel* caption = text(title, Theme::font(TextStyle::callout, QFont::DemiBold), Tone::primary, holder);
    caption->setBuddy(content);
    content->setParent(holder);
    layout->addWidget(caption);
    layout->addWidget(content);
    return holder;
}

QWidget* RecipeEditor::buildForm()
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // A scroll bar that is always there keeps the width of the form steady when hiding or showing
    // rows changes its height.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget(scroll);
    form->setObjectName(QStringLiteral("editorForm"));
    auto* layout = column(form, 22, QMargins(24, 24, 24, 24));

    buildNameAndIcon(form, layout);
    buildFolderField(form, layout);
    buildFileType(form, layout);
    buildVideoOptions(form, layout);
    buildLanguageField(form, layout);
    buildNaming(form, layout);
    // The stretch takes up the spare height, so the rows stay together at the top when the video
    // options are hidden.
    layout->addStretch(1);

    // The layout is in place by now, which QScrollArea requires before setWidget(); with a layout
    // added later the form would not be visible.
    scroll->setWidget(form);
    return scroll;
}

// The name and the icon, shown in saved mode only (a temporary recipe keeps them hidden).
void RecipeEditor::buildNameAndIcon(QWidget* form, QVBoxLayout* layout)
{
    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("recipeName"));
    m_name->setPlaceholderText(QStringLiteral("Recipe name"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    // The text is set before the signal is connected. The other way round, a stored name would
    // call refresh() while widgets it uses, such as m_confirm, are still null. The size and
    // language fields need the same order.
    m_name->setText(m_state.draft.name);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.draft.name = text;
        refresh();
    });
    m_icon = picker(QStringLiteral("Icon"), form);
    m_icon->setObjectName(QStringLiteral("recipeIcon"));
    // The title is what the user sees; the symbol name travels as item data, which is what
    // findData() searches and the handler stores.
    for (const auto& [title, symbol] : iconChoices())
        m_icon->addItem(symbols::icon(symbol, 16, Theme::shared().primary()), title, symbol);
    // A stored symbol outside the six keeps its place until the user picks another.
    if (m_icon->findData(m_state.draft.symbol) < 0)
        m_icon->addItem(m_state.draft.symbol, m_state.draft.symbol);
    m_icon->setCurrentIndex(m_icon->findData(m_state.draft.symbol));
    // QComboBox sends activated for a choice by the user and not for setCurrentIndex(), so code
    // can set a picker without writing back into the draft. The other pickers rely on this too,
    // since refresh() sets their index.
    connect(m_icon, &QComboBox::activated, this, [this](int index) {
        m_state.draft.symbol = m_icon->itemData(index).toString();
        refresh();
    });
    if (!m_temporary) {
        layout->addWidget(field(QStringLiteral("Name"), m_name, form));
        layout->addWidget(titledPicker(QStringLiteral("Icon"), m_icon, form));
    } else {
        // Both widgets exist in either mode, so nameField() and iconPicker() have something to
        // return. Here they are children of the form but in no layout; without hide() they would
        // appear with the form, on top of its other rows.
        m_name->hide();
        m_icon->hide();
    }
}

// The save folder with "Choose…".
void RecipeEditor::buildFolderField(QWidget* form, QVBoxLayout* layout)
{
    QuietSurface* folderCard = new QuietSurface(12, false, form);
    folderCard->setObjectName(QStringLiteral("folderCard"));
    auto* folderRow = row(folderCard, 10, QMargins(12, 12, 12, 12));
    auto* path = new PathLabel(folderCard);
    path->setObjectName(QStringLiteral("recipeFolder"));
    path->setFont(Theme::font(TextStyle::callout));
    // The member is a plain QLabel because PathLabel is known only inside this source file.
    // refresh() casts it back without a check, so nothing but a PathLabel may be stored here.
    m_folder = path;
    m_choose = new SecondaryButton(QStringLiteral("Choose…"), folderCard);
    m_choose->setObjectName(QStringLiteral("chooseFolder"));
    m_choose->setAccessibleName(QStringLiteral("Choose…"));
    connect(m_choose, &QAbstractButton::clicked, this, &RecipeEditor::chooseFolder);
    folderRow->addWidget(path, 1);
    folderRow->addWidget(m_choose);
    layout->addWidget(field(QStringLiteral("Save folder"), folderCard, form));
}

// The file type and its note.
void RecipeEditor::buildFileType(QWidget* form, QVBoxLayout* layout)
{
    m_fileType = picker(QStringLiteral("File type"), form);
    m_fileType->setObjectName(QStringLiteral("recipeFileType"));
    // The enum is stored as an int so that findData(int(type)) in refresh() finds it; the handler
    // casts it back.
    for (RecipeFileType type : RecipeFileTypes::allCases)
        m_fileType->addItem(RecipeFileTypes::title(type), int(type));
    connect(m_fileType, &QComboBox::activated, this, [this](int index) {
        // The choice goes through setFileType() and not straight into the options, because the
        // type also affects the size switch. After a change from MP4 with a limit to MP3,
        // refresh() clears the check box and hides the video options.
        m_state.setFileType(RecipeFileType(m_fileType->itemData(index).toInt()));
        refresh();
    });
    layout->addWidget(titledPicker(QStringLiteral("File type"), m_fileType, form));
    // The note starts empty; refresh() fills it for the current type at the end of construction
    // and after each change.
    m_fileTypeNote = note(QString(), form);
    m_fileTypeNote->setObjectName(QStringLiteral("fileTypeNote"));
    layout->addWidget(m_fileTypeNote);
}

// The maximum quality and the size limit, shown only for video.
void RecipeEditor::buildVideoOptions(QWidget* form, QVBoxLayout* layout)
{
    // Quality and size share one holder, so refresh() can hide both with a single call. Hiding it
    // changes no value in the draft.
    m_videoOnly = new QWidget(form);
    auto* videoLayout = column(m_videoOnly, 22);
    m_quality = picker(QStringLiteral("Maximum quality"), m_videoOnly);
    m_quality->setObjectName(QStringLiteral("recipeQuality"));
    // Zero stands for no height cap and gets its own wording; 1080 becomes "Up to 1080p". The
    // number itself is the item data.
    for (qint64 height : qualityChoices()) {
        m_quality->addItem(height == 0 ? QStringLiteral("Best available")
                                       : QStringLiteral("Up to ") + QString::number(height) + QStringLiteral("p"),
                           height);
    }
    // A stored height outside the list, say 900, is added at the end as "Up to 900p". Without that
    // entry findData() in refresh() would give -1 and the picker would show nothing selected.
    if (m_quality->findData(m_state.draft.options.maximumHeight) < 0) {
        const qint64 height = m_state.draft.options.maximumHeight;
        m_quality->addItem(QStringLiteral("Up to ") + QString::number(height) + QStringLiteral("p"), height);
    }
    connect(m_quality, &QComboBox::activated, this, [this](int index) {
        m_state.draft.options.maximumHeight = m_quality->itemData(index).toLongLong();
        refresh();
    });
    videoLayout->addWidget(titledPicker(QStringLiteral("Maximum quality"), m_quality, m_videoOnly));

    videoLayout->addWidget(buildSizeBlock(m_videoOnly));
    layout->addWidget(m_videoOnly);
}

// The size limit: its switch, the megabyte field with its message, and the note.
QWidget* RecipeEditor::buildSizeBlock(QWidget* parent)
{
    auto* sizeBlock = new QWidget(parent);
    auto* sizeLayout = column(sizeBlock, 10);
    m_sizeSwitch = new QCheckBox(QStringLiteral("Limit download size"), sizeBlock);
    m_sizeSwitch->setObjectName(QStringLiteral("sizeSwitch"));
    connect(m_sizeSwitch, &QCheckBox::toggled, this, [this](bool on) {
        // refresh() sets the box with its signals blocked, so this handler runs for toggles made
        // elsewhere. When the draft already agrees there is nothing to do.
        if (m_state.sizeEnabled == on)
            return;
        m_state.sizeEnabled = on;
        refresh();
    });
    sizeLayout->addWidget(m_sizeSwitch);
    m_sizeRow = new QWidget(sizeBlock);
    auto* sizeRowLayout = column(m_sizeRow, 6);
    auto* entry = new QWidget(m_sizeRow);
    auto* entryLayout = row(entry, 8);
    m_sizeField = new QLineEdit(entry);
    m_sizeField->setObjectName(QStringLiteral("sizeField"));
    m_sizeField->setPlaceholderText(QStringLiteral("100"));
    m_sizeField->setAccessibleName(QStringLiteral("Maximum size in MB"));
    m_sizeField->setFixedWidth(100);
    m_sizeField->setText(m_state.sizeText);
    connect(m_sizeField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The text goes into the draft as typed, even when empty or not a number. The draft then
        // decides whether the message shows and whether the recipe can be confirmed.
        m_state.sizeText = text;
        refresh();
    });
    entryLayout->addWidget(m_sizeField);
    entryLayout->addWidget(text(QStringLiteral("MB maximum"), Theme::font(TextStyle::callout), Tone::primary, entry));
    entryLayout->addStretch(1);
    sizeRowLayout->addWidget(entry);
    // The message belongs to the size row, so turning the switch off hides it together with the
    // field.
    m_sizeMessage = text(RecipeDraft::sizeMessage(), Theme::font(TextStyle::caption), Tone::primary, m_sizeRow);
    m_sizeMessage->setObjectName(QStringLiteral("sizeMessage"));
    sizeRowLayout->addWidget(m_sizeMessage);
    sizeLayout->addWidget(m_sizeRow);
    // This note is attached to the block and not to the size row, so it can be read before the
    // switch is turned on.
    sizeLayout->addWidget(note(QStringLiteral("Uses confirmed video + audio source sizes. Unknown sizes are excluded. "
                                              "The merged file can differ slightly; this does not compress the video."),
                               sizeBlock));
    return sizeBlock;
}

// The subtitle language and its note.
void RecipeEditor::buildLanguageField(QWidget* form, QVBoxLayout* layout)
{
    auto* languageBlock = new QWidget(form);
    auto* languageLayout = column(languageBlock, 8);
    m_language = new QLineEdit(languageBlock);
    m_language->setObjectName(QStringLiteral("recipeLanguage"));
    m_language->setPlaceholderText(QStringLiteral("Off — or a language code, e.g. en, pa, hi"));
    m_language->setAccessibleName(QStringLiteral("Subtitle language"));
    m_language->setText(m_state.draft.options.subtitleLanguage);
    connect(m_language, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The draft keeps the language as typed, and the field is not rewritten while the user
        // types; lower case comes only with the finished copy.
        m_state.draft.options.subtitleLanguage = text;
        refresh();
    });
    languageLayout->addWidget(m_language);
    languageLayout->addWidget(note(QStringLiteral("Leave empty for off. Prefers manual captions, then automatic "
                                                  "captions. Missing languages are shown before downloading."),
                                   languageBlock));
    layout->addWidget(field(QStringLiteral("Subtitle language"), languageBlock, form));
}

// The file naming and its note.
void RecipeEditor::buildNaming(QWidget* form, QVBoxLayout* layout)
{
    m_naming = picker(QStringLiteral("File naming"), form);
    m_naming->setObjectName(QStringLiteral("recipeNaming"));
    for (RecipeNaming naming : RecipeNamings::allCases)
        m_naming->addItem(RecipeNamings::title(naming), int(naming));
    connect(m_naming, &QComboBox::activated, this, [this](int index) {
        m_state.draft.options.naming = RecipeNaming(m_naming->itemData(index).toInt());
        refresh();
    });
    layout->addWidget(titledPicker(QStringLiteral("File naming"), m_naming, form));
    layout->addWidget(
        note(QStringLiteral("The video ID is included to distinguish videos with the same title."), form));
}

QWidget* RecipeEditor::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* layout = row(footer, 10, QMargins(20, 20, 20, 20));
    m_cancel = new SecondaryButton(QStringLiteral("Cancel"), footer);
    m_cancel->setObjectName(QStringLiteral("editorCancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    // A button with auto-default on becomes the dialog's default when it gets the focus. Turning
    // that off keeps the role with the confirm button when the focus is on "Cancel".
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    const QString confirmTitle = m_temporary ? QStringLiteral("Apply once") : QStringLiteral("Save recipe");
    m_confirm = new PrimaryButton(confirmTitle, footer);
    m_confirm->setObjectName(QStringLiteral("editorConfirm"));
    m_confirm->setAccessibleName(confirmTitle);
    m_confirm->setDefault(true);
    connect(m_confirm, &QAbstractButton::clicked, this, &RecipeEditor::confirm);
    layout->addWidget(m_cancel);
    layout->addStretch(1);
    layout->addWidget(m_confirm);
    return footer;
}

// Brings the widgets in line with m_state and can be called as often as needed. It leaves the
// name, size and language fields alone: they already show what was typed, and setText() would move
// the cursor to the end during typing. The icon picker is left out too, as only its own choices
// change the symbol.
void RecipeEditor::refresh()
{
    static_cast<PathLabel*>(m_folder)->setPath(m_state.draft.folderPath);
    const RecipeFileType type = m_state.draft.options.fileType;
    m_fileType->setCurrentIndex(m_fileType->findData(int(type)));
    m_fileTypeNote->setText(fileTypeNote(type));
    m_videoOnly->setVisible(type != RecipeFileType::mp3);
    m_quality->setCurrentIndex(m_quality->findData(m_state.draft.options.maximumHeight));
    m_naming->setCurrentIndex(m_naming->findData(int(m_state.draft.options.naming)));
    {
        // setChecked() would otherwise send toggled and enter the switch's handler from inside
        // refresh(). The blocker ends with this scope, so later clicks are reported as usual.
        const QSignalBlocker blocker(m_sizeSwitch);
        m_sizeSwitch->setChecked(m_state.sizeEnabled);
    }
    m_sizeRow->setVisible(m_state.sizeEnabled);
    m_sizeMessage->setVisible(m_state.showsSizeMessage());
    m_confirm->setEnabled(m_state.isValid());
}

void RecipeEditor::chooseFolder()
{
    // The panel is given the current folder. An empty result counts as cancelled, so this way of
    // choosing never replaces a folder with an empty path.
    const std::optional<QString> chosen = platform::DesktopServices::shared().chooseFolder(m_state.draft.folderPath);
    if (!chosen || chosen->isEmpty())
        return;
    m_state.draft.folderPath = *chosen;
    refresh();
}

void RecipeEditor::confirm()
{
    // The button is disabled for an invalid draft, but confirm() is public and can be called
    // directly, so the check is made here as well.
    if (!m_state.isValid())
        return;
    const DownloadRecipe finished = m_state.finished();
    // Calling an empty std::function throws, so an editor made without a callback just closes.
    if (m_save)
        m_save(finished);
    // Closing comes after the callback, so the recipe has been handed over by the time the dialog
    // reports that it was accepted.
    accept();
}
