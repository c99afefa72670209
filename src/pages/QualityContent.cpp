/*
 * Builds the panel's widgets once, then fills, shows and hides them from the model's state.
 * Changes to the media type, download options, format choices or analysed video go through
 * m_refresh, which runs refresh(): it picks one of three views and, for video, updates the quality
 * cards and the subtitle list. A changed format or subtitle selection skips that step and updates
 * its own part directly. User choices travel the other way, into the model. Cards and picker
 * entries are rebuilt when a stored text key differs from the new one, so an unchanged list keeps
 * its widgets.
 */
#include "pages/QualityContent.h"

#include "app/ChoiceCard.h"
#include "engine/ytdlp/DownloadFormatPolicy.h"
#include "model/AppModel.h"
#include "pages/PageKit.h"
#include "pages/SegmentedSwitch.h"
#include "pages/SymbolLabel.h"
#include "ui/SymbolView.h"

#include <QComboBox>
#include <QVBoxLayout>

using pagekit::Tone;

// Creates all three views up front and runs refresh() last, when the members it touches are set.
// The model is used without a null check here and in the later methods.
QualityContent::QualityContent(AppModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("qualityContent"));
    auto* column = pagekit::column(this, 20);
    column->setAlignment(Qt::AlignTop);
    column->addWidget(pagekit::text(QStringLiteral("Quality"),
                                    pagekit::tracked(Theme::systemFont(24, QFont::DemiBold), -0.4), Tone::primary,
                                    this));

    m_switch = new pagekit::SegmentedSwitch({QStringLiteral("Video"), QStringLiteral("Audio")},
                                            QStringLiteral("Download media type"), this);
    m_switch->setObjectName(QStringLiteral("mediaTypeSwitch"));
    m_switch->picked = [this](int index) {
        if (index == 1)
            m_model->useAudioOnly();
        else
            m_model->useVideo();
        // Show the model's answer, whatever it was.
        m_switch->setCurrent(m_model->audioOnly() ? 1 : 0);
    };
    column->addWidget(m_switch);

    // Placeholder before any analysis.
    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(QStringLiteral("qualityPlaceholder"));
    auto* placeholder = pagekit::column(m_placeholder, 12, QMargins(0, 20, 0, 0));
    m_placeholderSymbol = new SymbolView(QStringLiteral("play.rectangle"), 22, m_placeholder);
    m_placeholderSymbol->setWeight(QFont::Light);
    m_placeholderSymbol->setTone(SymbolView::Tone::secondary);
    m_placeholderTitle =
        pagekit::text(QString(), Theme::font(TextStyle::callout, QFont::DemiBold), Tone::primary, m_placeholder);
    placeholder->addWidget(m_placeholderSymbol, 0, Qt::AlignLeft);
    placeholder->addWidget(m_placeholderTitle);
    placeholder->addWidget(pagekit::wrappingText(QStringLiteral("Analyze a link to choose what to save."),
                                                 Theme::font(TextStyle::callout), Tone::secondary, m_placeholder));
    column->addWidget(m_placeholder);

    // Audio only.
    m_audio = new QWidget(this);
    m_audio->setObjectName(QStringLiteral("audioChoice"));
    auto* audio = pagekit::column(m_audio, 20);
    m_mp3 = new ChoiceCard(
        QStringLiteral("MP3"), QStringLiteral("Audio only"), std::nullopt, true, [this] { m_model->useAudioOnly(); },
        m_audio);
    m_mp3->setObjectName(QStringLiteral("mp3Choice"));
    audio->addWidget(m_mp3);
    audio->addWidget(pagekit::wrappingText(QStringLiteral("Save the soundtrack as an MP3 file."),
                                           Theme::font(TextStyle::caption), Tone::secondary, m_audio));
    column->addWidget(m_audio);

    // Video qualities and subtitles.
    m_video = new QWidget(this);
    m_video->setObjectName(QStringLiteral("videoChoices"));
    auto* video = pagekit::column(m_video, 20);
    auto* qualities = new QWidget(m_video);
    auto* qualityColumn = pagekit::column(qualities, 12);
    m_noMatch = new pagekit::SymbolLabel(
        QStringLiteral("info.circle"),
        QStringLiteral("No video quality matches these settings. Open Recipes → Adjust this download to change them."),
        Theme::font(TextStyle::callout), Tone::secondary, qualities);
    m_noMatch->setObjectName(QStringLiteral("noMatchingQuality"));
    m_noMatch->setContentsMargins(0, 18, 0, 18);
    // The cards get a holder of their own, so that clearing m_cardList on a rebuild leaves the
    // no-match label and the two notes in place.
    auto* cardHolder = new QWidget(qualities);
    m_cardList = pagekit::column(cardHolder, 9);
    m_formatNote = pagekit::wrappingText(QString(), Theme::font(TextStyle::caption), Tone::secondary, qualities);
    m_formatNote->setObjectName(QStringLiteral("formatNote"));
    m_estimateNote = pagekit::wrappingText(QStringLiteral("File sizes are estimates and may change after saving."),
                                           Theme::font(TextStyle::caption), Tone::tertiary, qualities);
    m_estimateNote->setObjectName(QStringLiteral("estimateNote"));
    qualityColumn->addWidget(m_noMatch);
    qualityColumn->addWidget(cardHolder);
    qualityColumn->addWidget(m_formatNote);
    qualityColumn->addWidget(m_estimateNote);
    video->addWidget(qualities);

    // The holder's margins add 3 px above and below the line to the column's spacing of 20, which
    // makes 23 px on either side.
    auto* dividerHolder = new QWidget(m_video);
    auto* dividerLayout = pagekit::column(dividerHolder, 0, QMargins(0, 3, 0, 3));
    dividerLayout->addWidget(pagekit::divider(dividerHolder));
    video->addWidget(dividerHolder);

    auto* subtitles = new QWidget(m_video);
    auto* subtitleColumn = pagekit::column(subtitles, 10);
    QLabel* subtitleLabel = pagekit::text(QStringLiteral("Subtitles"), Theme::font(TextStyle::callout, QFont::Medium),
                                          Tone::primary, subtitles);
    subtitleColumn->addWidget(subtitleLabel);
    m_noSubtitles = pagekit::text(QStringLiteral("No subtitles available"), Theme::font(TextStyle::caption),
                                  Tone::secondary, subtitles);
    m_noSubtitles->setObjectName(QStringLiteral("noSubtitles"));
    m_subtitles = new QComboBox(subtitles);
    m_subtitles->setObjectName(QStringLiteral("subtitlePicker"));
    m_subtitles->setAccessibleName(QStringLiteral("Subtitle language"));
    // Qt names a combo box on Linux by its current text; the label relation tells assistive technology
    // what the choice is about.
    subtitleLabel->setBuddy(m_subtitles);
    // The picker's width hint comes from the 8-character minimum set below rather than from its
    // longest entry, so a long track label does not widen the panel.
    m_subtitles->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_subtitles->setMinimumContentsLength(8);
    m_subtitleNote = pagekit::text(QStringLiteral("Saved as a separate SRT file."), Theme::font(TextStyle::caption),
                                   Tone::tertiary, subtitles);
    subtitleColumn->addWidget(m_noSubtitles);
    subtitleColumn->addWidget(m_subtitles);
    subtitleColumn->addWidget(m_subtitleNote);
    video->addWidget(subtitles);
    column->addWidget(m_video);

    // Qt emits activated for a choice made by the user, not for setCurrentIndex(), so refilling
    // the picker in refreshSubtitles() never writes back to the model. An entry without data gives
    // an invalid QVariant and is ignored.
    connect(m_subtitles, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_subtitles->itemData(index);
        if (value.isValid())
            m_model->setSelectedSubtitleID(value.toString());
    });

    // These signals can change which view shows or what the lists hold, so they share the
    // coalesced refresh. The two selection signals below are connected directly, because they
    // touch a few widgets and rebuild no cards.
    m_refresh->follow(m_model, &AppModel::audioOnlyChanged, &AppModel::downloadChoiceChanged);
    m_refresh->follow(m_model->recipeSelection(), &RecipeSelectionModel::downloadOptionsChanged);
    m_refresh->follow(m_model->analysis(), &LinkAnalysisModel::videoChanged);
    connect(m_model, &AppModel::selectedFormatIDChanged, this, &QualityContent::refreshSelection);
    connect(m_model, &AppModel::selectedSubtitleIDChanged, this, &QualityContent::refreshSubtitles);
    refresh();
}

// Exactly one view is visible afterwards: the placeholder without a video, otherwise the audio or
// the video view. The media type still matters without a video, since it sets the switch and the
// placeholder's symbol and title.
void QualityContent::refresh()
{
    const bool audioOnly = m_model->audioOnly();
    const bool hasVideo = m_model->analysis()->video().has_value();
    m_switch->setCurrent(audioOnly ? 1 : 0);
    m_placeholder->setVisible(!hasVideo);
    m_audio->setVisible(hasVideo && audioOnly);
    m_video->setVisible(hasVideo && !audioOnly);
    m_placeholderSymbol->setSymbol(audioOnly ? QStringLiteral("music.note") : QStringLiteral("play.rectangle"));
    m_placeholderTitle->setText(audioOnly ? QStringLiteral("Audio options appear here")
                                          : QStringLiteral("Video qualities appear here"));
    m_mp3->setSelected(true);
    // The lists are left alone while their view is hidden. Switching back to video raises
    // audioOnlyChanged, which leads here again and brings them up to date.
    if (hasVideo && !audioOnly) {
        rebuildQualities();
        refreshSubtitles();
    }
}

// Compares a text key of the offered formats with the one the cards were built from, and replaces
// the cards only on a difference. The notes and the selection are updated in either case.
void QualityContent::rebuildQualities()
{
    const QList<VideoFormat> formats = m_model->availableDownloadFormats();
    QStringList key;
    for (const VideoFormat& format : formats) {
        const std::optional<DisplaySize> size = format.displayedSourceSize();
        // The key holds the values the card's texts are made from, plus the id its click sends.
        // The line breaks keep neighbouring fields apart: without them, id "1" with label "23"
        // would equal id "12" with label "3".
        key << format.id + QLatin1Char('\n') + format.label() + QLatin1Char('\n') +
                   (size ? size->previewLabel() : QString()) + QLatin1Char('\n') + format.videoCodec;
    }
    m_noMatch->setVisible(formats.isEmpty());
    // One estimated size among the formats is enough to show the note. This is worked out before
    // the key check because isEstimated is not itself part of the key.
    bool anyEstimate = false;
    for (const VideoFormat& format : formats) {
        const std::optional<DisplaySize> size = format.displayedSourceSize();
        if (size && size->isEstimated)
            anyEstimate = true;
    }
    m_estimateNote->setVisible(anyEstimate);
    if (key != m_cardsKey) {
        m_cardsKey = key;
        // The old cards are deleted later, so m_cards must be emptied here too or
        // refreshSelection() would reach for dead pointers.
        pagekit::clear(m_cardList);
        m_cards.clear();
        for (const VideoFormat& format : formats) {
            const std::optional<DisplaySize> size = format.displayedSourceSize();
            const QString subtitle = (size ? size->previewLabel() : QStringLiteral("Size shown during download")) +
                                     QStringLiteral(" · ") + DownloadFormatPolicy::label(format.videoCodec);
            // The click handler outlives this loop and the local list, so it captures a copy of
            // the id and not the format reference.
            const QString id = format.id;
            // The card starts without a parent; adding it to m_cardList hands it to the widget
            // that owns that layout.
            auto* card = new ChoiceCard(format.label(), subtitle, std::nullopt, false,
                                        [this, id] { m_model->setSelectedFormatID(id); });
            card->setObjectName(QStringLiteral("quality:") + id);
            m_cardList->addWidget(card);
            m_cards.append(card);
        }
    }
    refreshSelection();
}

// Marks the card of the selected format and words the note for it. With no selection, or an id
// that is not among the offered formats, no card is marked and the note is hidden.
void QualityContent::refreshSelection()
{
    const std::optional<QString>& selected = m_model->selectedFormatID();
    const QList<VideoFormat> formats = m_model->availableDownloadFormats();
    // Cards and formats are paired by position. This method can run from its own signal while a
    // rebuild is still pending, when the two lists may differ in length, so the index is checked
    // against both.
    for (int i = 0; i < m_cards.size() && i < formats.size(); ++i)
        m_cards.at(i)->setSelected(selected && formats.at(i).id == *selected);
    std::optional<VideoFormat> chosen;
    for (const VideoFormat& format : formats) {
        if (selected && format.id == *selected) {
            chosen = format;
            break;
        }
    }
    m_formatNote->setVisible(chosen.has_value());
    if (chosen)
        m_formatNote->setText(chosen->directMP4 ? QStringLiteral("MP4 · original quality. No video conversion.")
                                                : QStringLiteral("Original quality. Convert after downloading for "
                                                                 "any player playback."));
}

// Shows either the "no subtitles" text or the picker with its note, then selects the model's track
// in the picker.
void QualityContent::refreshSubtitles()
{
    const std::optional<VideoInfo>& video = m_model->analysis()->video();
    const QList<SubtitleTrack> tracks = video ? video->subtitleTracks : QList<SubtitleTrack>();
    m_noSubtitles->setVisible(tracks.isEmpty());
    m_subtitles->setVisible(!tracks.isEmpty());
    m_subtitleNote->setVisible(!tracks.isEmpty());
    // Keeps the picker silent until the method returns, since clearing, filling and selecting
    // would otherwise emit currentIndexChanged.
    const QSignalBlocker blocker(m_subtitles);
    QStringList key;
    for (const SubtitleTrack& track : tracks)
        key << track.id() + QLatin1Char('\n') + track.label();
    // On the first call without tracks both keys are empty and therefore equal; the count check
    // still lets the "None" entry in.
    if (key != m_subtitleKey || m_subtitles->count() == 0) {
        m_subtitleKey = key;
        m_subtitles->clear();
        m_subtitles->addItem(QStringLiteral("None"), QStringLiteral("none"));
        for (const SubtitleTrack& track : tracks)
            m_subtitles->addItem(track.label(), track.id());
    }
    // With tracks a and b the entries are None 0, a 1 and b 2, so a selected b gives index 2. An
    // id that is not in the list gives -1, which leaves the picker with no current entry.
    m_subtitles->setCurrentIndex(m_subtitles->findData(m_model->selectedSubtitleID()));
}

// Flushes first, so the answer includes model changes still waiting for a refresh. It reads
// isHidden() and not isVisible(), because the latter is also false while the window itself is not
// shown.
QString QualityContent::mode() const
{
    m_refresh->flush();
    if (!m_placeholder->isHidden())
        return QStringLiteral("placeholder");
    return m_audio->isHidden() ? QStringLiteral("video") : QStringLiteral("audio");
}

QString QualityContent::placeholderTitle() const
{
    m_refresh->flush();
    return m_placeholderTitle->text();
}

QString QualityContent::formatNote() const
{
    m_refresh->flush();
    // A hidden note keeps its last text, so the hidden flag has to be checked before the text is
    // returned.
    return m_formatNote->isHidden() ? QString() : m_formatNote->text();
}

QString QualityContent::estimateNote() const
{
    m_refresh->flush();
    return m_estimateNote->isHidden() ? QString() : m_estimateNote->text();
}

bool QualityContent::showsNoMatch() const
{
    m_refresh->flush();
    return !m_noMatch->isHidden();
}

// Reads the picker's own flag, which hiding the whole video view does not change. In audio mode it
// therefore still gives the result of the last refreshSubtitles(); mode() tells which view is
// showing.
bool QualityContent::showsSubtitlePicker() const
{
    m_refresh->flush();
    return !m_subtitles->isHidden();
}

bool QualityContent::showsNoSubtitles() const
{
    m_refresh->flush();
    return !m_noSubtitles->isHidden();
}
