/*
 * Shows one conversion from the choice of a file to its result or error, with all state held by
 * the model. The constructor builds every section once, and refresh() then decides which are
 * visible and what they say. Buttons only call the model, whose signals lead back to refresh()
 * through a coalescer, while frequent progress reports go directly to refreshProgress(). The query
 * methods flush the pending refresh first, so they answer for the model's present state.
 */
#include "pages/ConverterPage.h"

#include "app/ConverterProgressRow.h"
#include "app/PageFrame.h"
#include "engine/common/ByteText.h"
#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "model/ConverterModel.h"
#include "pages/LineLimitedLabel.h"
#include "pages/MiddleElidedLabel.h"
#include "pages/PageKit.h"
#include "pages/SymbolLabel.h"
#include "ui/PrimaryButton.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

using pagekit::Tone;

namespace {

// The width of the content alone; the padding on both sides is added where the column is limited.
constexpr int kMaxWidth = 760;
constexpr int kPadding = 32;

// For a local file this uses the file path, otherwise the path part of the address, so a query or
// fragment does not end up in the name.
QString fileNameOf(const QUrl& url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    return QFileInfo(path).fileName();
}

// A local folder is shown with the separators of the system; any other address is shown whole.
QString pathOf(const QUrl& url)
{
    return QDir::toNativeSeparators(url.isLocalFile() ? url.toLocalFile() : url.toString());
}

// The small monospaced text of the file's details and the written size.
QFont detailFont()
{
    QFont font = Theme::font(TextStyle::caption);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

} // namespace

ConverterPage::ConverterPage(ConverterModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("converterPage"));
    setAccessibleName(QStringLiteral("Convert Video"));
    auto* centre = pagekit::row(this, 0);
    auto* columnWidget = new QWidget(this);
    // The limit is 760 + 2 × 32 = 824, so the content can reach its full 760 inside the padding.
    columnWidget->setMaximumWidth(kMaxWidth + 2 * kPadding);
    auto* stack = pagekit::column(columnWidget, 26, QMargins(kPadding, kPadding, kPadding, kPadding));
    stack->setAlignment(Qt::AlignTop);
    // Added without an alignment, so Qt centres the column once the cell is wider than its limit:
    // in a cell of 1000, (1000 - 824) / 2 = 88 stays free on either side.
    centre->addWidget(columnWidget, 1);

    // The order of these calls is the order on screen. Sections hidden later take no room in the
    // layout, so the visible ones close up.
    stack->addWidget(makeHeader(columnWidget));
    stack->addWidget(makeEmptyState(columnWidget));
    stack->addWidget(makeFileCard(columnWidget));
    stack->addWidget(makeDestination(columnWidget));
    stack->addWidget(makeTrashSwitch(columnWidget));
    stack->addWidget(makeProgressCard(columnWidget));
    stack->addWidget(makeCompletionCard(columnWidget));
    stack->addWidget(makeErrorCard(columnWidget));
    stack->addStretch(1);

    // Comes after the sections are built, because refresh() uses the widget pointers that the make
    // functions set.
    followModel();
    refresh();
}

QWidget* ConverterPage::makeHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* headerColumn = pagekit::column(header, 7);
    headerColumn->addWidget(pagekit::text(QStringLiteral("Convert video"),
                                          pagekit::tracked(Theme::systemFont(28, QFont::DemiBold), -0.6), Tone::primary,
                                          header));
    headerColumn->addWidget(pagekit::wrappingText(
        QStringLiteral("Choose a file and an output format. Compatible streams are copied for speed."),
        Theme::font(TextStyle::callout), Tone::secondary, header));
    return header;
}

QWidget* ConverterPage::makeEmptyState(QWidget* parent)
{
    m_empty = new QWidget(parent);
    m_empty->setObjectName(QStringLiteral("converterEmptyState"));
    auto* empty = pagekit::column(m_empty, 18, QMargins(0, 95, 0, 95));
    empty->addWidget(pagekit::symbolTile(QStringLiteral("film.stack"), 42, QFont::Thin, 112, 25, m_empty), 0,
                     Qt::AlignHCenter);
    QLabel* start = pagekit::text(QStringLiteral("Start with a video file"),
                                  Theme::font(TextStyle::title2, QFont::DemiBold), Tone::primary, m_empty);
    empty->addWidget(start, 0, Qt::AlignHCenter);
    QLabel* hint =
        pagekit::wrappingText(QStringLiteral("Choose a local video, or choose Convert on a completed download."),
                              Theme::font(TextStyle::callout), Tone::secondary, m_empty);
    hint->setAlignment(Qt::AlignHCenter);
    // Added without a layout alignment, so the wrapping label gets the full width to break its
    // lines in; its own alignment centres the text.
    empty->addWidget(hint);
    m_choose = new PrimaryButton(QStringLiteral("Choose a file…"), m_empty);
    m_choose->setObjectName(QStringLiteral("chooseFile"));
    m_choose->setAccessibleName(QStringLiteral("Choose a file…"));
    empty->addWidget(m_choose, 0, Qt::AlignHCenter);
    // The same model call as the Change button on the file card, so both ways of picking a file
    // behave alike.
    connect(m_choose, &QAbstractButton::clicked, this, [this] { m_model->chooseConverterFile(); });
    return m_empty;
}

QWidget* ConverterPage::makeFileCard(QWidget* parent)
{
    QBoxLayout* fileLayout = nullptr;
    // card() also fills in fileLayout, which is null until this call returns; the contents are
    // added through it.
    QuietSurface* fileCard = pagekit::card(15, fileLayout, false, 15, QMargins(17, 17, 17, 17), parent);
    m_fileCard = fileCard;
    m_fileCard->setObjectName(QStringLiteral("converterFileCard"));
    fileLayout->addWidget(pagekit::symbolTile(QStringLiteral("film"), 23, QFont::Light, 58, 13, fileCard), 0,
                          Qt::AlignVCenter);
    auto* fileTexts = new QWidget(fileCard);
    auto* fileColumn = pagekit::column(fileTexts, 5);
    m_fileName = new pagekit::LineLimitedLabel(2, fileTexts);
    m_fileName->setObjectName(QStringLiteral("converterFileName"));
    m_fileName->setFont(Theme::font(TextStyle::callout, QFont::DemiBold));
    m_detail = pagekit::text(QString(), detailFont(), Tone::secondary, fileTexts);
    m_detail->setObjectName(QStringLiteral("converterFileDetail"));
    fileColumn->addWidget(m_fileName);
    fileColumn->addWidget(m_detail);
    // The texts take the spare width, which keeps the button at the far end of the card.
    fileLayout->addWidget(fileTexts, 1, Qt::AlignVCenter);
    fileLayout->addSpacing(8);
    m_fileChange = new SecondaryButton(QStringLiteral("Change…"), fileCard);
    m_fileChange->setObjectName(QStringLiteral("changeConverterFile"));
    m_fileChange->setAccessibleName(QStringLiteral("Change…"));
    m_fileChange->setAccessibleDescription(QStringLiteral("Choose another file to convert"));
    fileLayout->addWidget(m_fileChange, 0, Qt::AlignVCenter);
    connect(m_fileChange, &QAbstractButton::clicked, this, [this] { m_model->chooseConverterFile(); });
    return m_fileCard;
}

QWidget* ConverterPage::makeDestination(QWidget* parent)
{
    m_destination = new QWidget(parent);
    m_destination->setObjectName(QStringLiteral("converterDestination"));
    auto* destination = pagekit::column(m_destination, 10);
    destination->addWidget(makeSectionLabel(QStringLiteral("SAVE CONVERTED FILE TO"), m_destination));
    QBoxLayout* folderLayout = nullptr;
    QuietSurface* folderCard = pagekit::card(13, folderLayout, false, 12, QMargins(14, 14, 14, 14), m_destination);
    folderLayout->addWidget(pagekit::symbolTile(QStringLiteral("folder"), 15, QFont::Normal, 34, 9, folderCard), 0,
                            Qt::AlignVCenter);
    // The label may shorten the path on screen but keeps the full text, which destinationPath()
    // returns.
    m_folder = new pagekit::MiddleElidedLabel(folderCard);
    m_folder->setObjectName(QStringLiteral("converterFolder"));
    m_folder->setFont(Theme::font(TextStyle::callout));
    folderLayout->addWidget(m_folder, 1, Qt::AlignVCenter);
    folderLayout->addSpacing(8);
    m_folderChange = new SecondaryButton(QStringLiteral("Change…"), folderCard);
    m_folderChange->setObjectName(QStringLiteral("changeConverterFolder"));
    m_folderChange->setAccessibleName(QStringLiteral("Change…"));
    m_folderChange->setAccessibleDescription(QStringLiteral("Change the folder converted files are saved to"));
    folderLayout->addWidget(m_folderChange, 0, Qt::AlignVCenter);
    connect(m_folderChange, &QAbstractButton::clicked, this, [this] { m_model->chooseConverterOutputDirectory(); });
    destination->addWidget(folderCard);
    return m_destination;
}

QWidget* ConverterPage::makeTrashSwitch(QWidget* parent)
{
    m_trash = new QCheckBox(QStringLiteral("Move downloaded original to Trash after conversion"), parent);
    m_trash->setObjectName(QStringLiteral("trashSwitch"));
    m_trash->setAccessibleName(m_trash->text());
    m_trash->setFont(Theme::font(TextStyle::callout));
    // Listens to clicked, not toggled: clicked comes from the user's action and not from
    // setChecked(), so refresh() cannot write the model's value back to the model.
    connect(m_trash, &QCheckBox::clicked, this,
            [this](bool checked) { m_model->setDeleteDownloadedSourceAfterConversion(checked); });
    return m_trash;
}

QWidget* ConverterPage::makeProgressCard(QWidget* parent)
{
    QBoxLayout* progressLayout = nullptr;
    QuietSurface* progressCard = pagekit::card(14, progressLayout, true, 12, QMargins(17, 17, 17, 17), parent);
    m_progressCard = progressCard;
    m_progressCard->setObjectName(QStringLiteral("converterProgressCard"));
    auto* progressHead = new QWidget(progressCard);
    auto* headRow = pagekit::row(progressHead, 6);
    // Starts empty; refreshProgress() fills it in once a conversion runs.
    m_progressHeading =
        pagekit::text(QString(), Theme::font(TextStyle::callout, QFont::DemiBold), Tone::primary, progressHead);
    m_progressHeading->setObjectName(QStringLiteral("converterMethod"));
    m_cancel = new SecondaryButton(QStringLiteral("Cancel"), progressHead);
    m_cancel->setObjectName(QStringLiteral("cancelConversion"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setAccessibleDescription(QStringLiteral("Cancel the conversion"));
    headRow->addWidget(m_progressHeading, 0, Qt::AlignVCenter);
    headRow->addStretch(1);
    headRow->addWidget(m_cancel, 0, Qt::AlignVCenter);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_model->cancelConversion(); });
    // No fraction is known before the first report.
    m_progress = new ConverterProgressRow(std::nullopt, progressCard);
    m_written = pagekit::text(QString(), detailFont(), Tone::secondary, progressCard);
    m_written->setObjectName(QStringLiteral("converterWritten"));
    progressLayout->addWidget(progressHead);
    progressLayout->addWidget(m_progress);
    progressLayout->addWidget(m_written);
    return m_progressCard;
}

QWidget* ConverterPage::makeCompletionCard(QWidget* parent)
{
    QBoxLayout* doneLayout = nullptr;
    QuietSurface* doneCard = pagekit::card(14, doneLayout, true, 12, QMargins(17, 17, 17, 17), parent);
    m_completionCard = doneCard;
    m_completionCard->setObjectName(QStringLiteral("converterCompletionCard"));
    doneLayout->addWidget(
        new pagekit::SymbolLabel(QStringLiteral("checkmark.circle"), QStringLiteral("Conversion complete"),
                                 Theme::font(TextStyle::callout, QFont::DemiBold), Tone::primary, doneCard));
    m_outputName = pagekit::wrappingText(QString(), Theme::font(TextStyle::callout), Tone::secondary, doneCard);
    m_outputName->setObjectName(QStringLiteral("converterOutputName"));
    // The name can be selected and copied with the mouse or the keyboard.
    m_outputName->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_show = new SecondaryButton(QStringLiteral("Show in Folder"), doneCard);
    m_show->setObjectName(QStringLiteral("showConversionOutput"));
    m_show->setAccessibleName(QStringLiteral("Show in Folder"));
    // Holds the button at its preferred size instead of letting it stretch with the card.
    m_show->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_show, &QAbstractButton::clicked, this, [this] { m_model->revealConversionOutput(); });
    doneLayout->addWidget(m_outputName);
    doneLayout->addWidget(m_show, 0, Qt::AlignLeft);
    return m_completionCard;
}

QWidget* ConverterPage::makeErrorCard(QWidget* parent)
{
    QBoxLayout* errorLayout = nullptr;
    QuietSurface* errorCard = pagekit::card(12, errorLayout, true, 0, QMargins(14, 14, 14, 14), parent);
    m_errorCard = errorCard;
    m_errorCard->setObjectName(QStringLiteral("converterErrorCard"));
    m_error = new pagekit::SymbolLabel(QStringLiteral("exclamationmark.circle"), QString(),
                                       Theme::font(TextStyle::callout), Tone::primary, errorCard);
    m_error->label()->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    errorLayout->addWidget(m_error);
    return m_errorCard;
}

// The two groups differ in timing: the first only schedules a refresh, the second updates the card
// at once for each signal. The loop takes its signals from one braced list, so they must share the
// same signature; a signal with other parameters needs its own connect.
void ConverterPage::followModel()
{
    // Every change of the page's state, coalesced: one refresh per event-loop turn.
    m_refresh->follow(m_model, &ConverterModel::converterInputChanged, &ConverterModel::converterInfoChanged,
                      &ConverterModel::isInspectingConverterFileChanged,
                      &ConverterModel::converterOutputDirectoryChanged, &ConverterModel::converterStatusChanged,
                      &ConverterModel::converterOutputChanged, &ConverterModel::converterErrorChanged,
                      &ConverterModel::deleteDownloadedSourceAfterConversionChanged,
                      &ConverterModel::converterPresetChanged, &ConverterModel::converterStateChanged);
    // Progress reports come many times a second: they touch the progress card only.
    for (auto signal : {&ConverterModel::converterFractionChanged, &ConverterModel::converterOutputBytesChanged,
                        &ConverterModel::converterMethodChanged})
        connect(m_model, signal, this, &ConverterPage::refreshProgress);
}

// The size is always present, so the parts before it each bring a separator after them and the
// duration brings one before it. No separator is left at either end: a file with only a size gives
// just the size, and a 1920 × 1080 h264 file starts with "1920 × 1080 · H264 ·" followed by the
// size.
QString ConverterPage::detailLine(const ConversionMediaInfo& info)
{
    QStringList parts;
    // Both sides are needed; with only one known, the dimensions are left out.
    if (info.width && info.height) {
        parts << QString::number(qlonglong(*info.width)) + QStringLiteral(" × ") +
                     QString::number(qlonglong(*info.height));
        parts << QStringLiteral("·");
    }
    if (info.videoCodec && !info.videoCodec->isEmpty()) {
        parts << info.videoCodec->toUpper();
        parts << QStringLiteral("·");
    }
    parts << ByteText::size(info.fileSize);
    if (info.duration) {
        parts << QStringLiteral("·");
        parts << ByteText::time(*info.duration);
    }
    return parts.join(QLatin1Char(' '));
}

// Sets the whole page from the model and keeps no state of its own, so it can run at any time and
// any number of times with the same result.
void ConverterPage::refresh()
{
    const std::optional<QUrl>& input = m_model->converterInput();
    const ConversionStatus status = m_model->converterStatus();
    const bool converting = status == ConversionStatus::converting;

    // The empty state and the file card exclude each other: exactly one of them is shown,
    // depending on whether there is an input.
    m_empty->setVisible(!input);
    m_fileCard->setVisible(input.has_value());
    m_destination->setVisible(input.has_value());
    m_trash->setVisible(input.has_value() && m_model->canTrashDownloadedSource());

    // Without an input these labels keep their previous text, which stays out of sight because
    // their cards are hidden.
    if (input) {
        m_fileName->setFullText(fileNameOf(*input));
        QString detail;
        // Tested before the media info, so the reading note wins even if the model still holds
        // info.
        if (m_model->isInspectingConverterFile())
            detail = QStringLiteral("Reading file…");
        else if (const std::optional<ConversionMediaInfo>& info = m_model->converterInfo())
            detail = detailLine(*info);
        m_detail->setText(detail);
        // Hidden when there is nothing to say, so that the file name is not followed by an empty
        // line.
        m_detail->setVisible(!detail.isEmpty());
        m_folder->setFullText(pathOf(m_model->converterOutputDirectory()));
    }
    // The file, the folder and the trash choice are locked while a conversion runs and released
    // when the status changes.
    m_fileChange->setEnabled(!converting);
    m_folderChange->setEnabled(!converting);
    m_trash->setEnabled(!converting);
    {
        // Keeps the check box from signalling a change that comes from the model; the block ends
        // with this scope.
        const QSignalBlocker blocker(m_trash);
        m_trash->setChecked(m_model->deleteDownloadedSourceAfterConversion());
    }

    m_progressCard->setVisible(input.has_value() && converting);
    // Fills the card as soon as a conversion starts. Without this call it would show the values of
    // the previous run until the next report.
    refreshProgress();
    const std::optional<QUrl>& output = m_model->converterOutput();
    // A completed status alone is not enough: the card names the output file, so that must be
    // present as well.
    m_completionCard->setVisible(input.has_value() && status == ConversionStatus::completed && output.has_value());
    m_outputName->setText(output ? fileNameOf(*output) : QString());

    const std::optional<QString>& error = m_model->converterError();
    // Does not depend on the input, so an error can also appear below the empty state.
    m_errorCard->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
}

void ConverterPage::refreshProgress()
{
    // A report arriving when no conversion is running is ignored, and the widgets keep their last
    // values behind the hidden card.
    if (m_model->converterStatus() != ConversionStatus::converting)
        return;
    // The model may not know the method yet, so a general heading stands in until it does.
    m_progressHeading->setText(m_model->converterMethod().value_or(QStringLiteral("Preparing conversion")));
    m_progress->setFraction(m_model->converterFraction());
    const std::optional<qint64>& bytes = m_model->converterOutputBytes();
    // Equal values mean the label is in the wrong state: hidden (true) with a count present (true)
    // must be shown, and shown (false) with no count (false) must be hidden. Otherwise
    // setVisible() is skipped, which matters with so many reports.
    if (m_written->isHidden() == bytes.has_value())
        m_written->setVisible(bytes.has_value());
    m_written->setText(bytes ? ByteText::size(*bytes) + QStringLiteral(" written") : QString());
}

// Flushes first, since a model change may still be waiting for the next event-loop turn. It asks
// isHidden(), the section's own flag, because isVisible() would also be false while the page
// itself is not on screen. The other shows… methods work the same way.
bool ConverterPage::showsEmptyState() const
{
    m_refresh->flush();
    return !m_empty->isHidden();
}
bool ConverterPage::showsFileCard() const
{
    m_refresh->flush();
    return !m_fileCard->isHidden();
}
bool ConverterPage::showsDestination() const
{
    m_refresh->flush();
    return !m_destination->isHidden();
}
bool ConverterPage::showsTrashSwitch() const
{
    m_refresh->flush();
    return !m_trash->isHidden();
}
bool ConverterPage::showsProgressCard() const
{
    m_refresh->flush();
    return !m_progressCard->isHidden();
}
bool ConverterPage::showsCompletionCard() const
{
    m_refresh->flush();
    return !m_completionCard->isHidden();
}
bool ConverterPage::showsErrorCard() const
{
    m_refresh->flush();
    return !m_errorCard->isHidden();
}
// Returns the whole name, even when the label shortens it. With no input it is still the last
// file's name, so check showsFileCard() first.
QString ConverterPage::fileName() const
{
    m_refresh->flush();
    return m_fileName->fullText();
}
// A hidden label counts as no text.
QString ConverterPage::detailText() const
{
    m_refresh->flush();
    return m_detail->isHidden() ? QString() : m_detail->text();
}
// Keeps the last heading after a conversion ends; showsProgressCard() tells whether it is current.
QString ConverterPage::progressHeading() const
{
    m_refresh->flush();
    return m_progressHeading->text();
}
QString ConverterPage::writtenText() const
{
    m_refresh->flush();
    // Looks at the label's own flag only, so after a conversion it can still give the last count
    // although the card around it is hidden.
    return m_written->isHidden() ? QString() : m_written->text();
}
// Empty while the model has no output, as refresh() clears the label then.
QString ConverterPage::completionFileName() const
{
    m_refresh->flush();
    return m_outputName->text();
}
// Empty when the model holds no error.
QString ConverterPage::errorText() const
{
    m_refresh->flush();
    return m_error->text();
}
QString ConverterPage::destinationPath() const
{
    m_refresh->flush();
    return m_folder->fullText();
}
