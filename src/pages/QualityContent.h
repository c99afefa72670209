#pragma once

#include "ui/CoalescedRefresh.h"

#include <QStringList>
#include <QWidget>

class AppModel;
class ChoiceCard;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace pagekit {
class SegmentedSwitch;
class SymbolLabel;
} // namespace pagekit

// The quality panel's items beside the download page: "Quality", the Video/Audio switch and either the
// placeholder, the MP3 choice, or the quality list with its notes and the subtitle picker. The switch,
// the cards and the picker act on user input only; refreshes from the model are silent.
class QualityContent : public QWidget {
    Q_OBJECT
public:
    explicit QualityContent(AppModel* model, QWidget* parent = nullptr);

    // "placeholder", "audio" or "video".
    QString mode() const;
    pagekit::SegmentedSwitch* mediaSwitch() const
    {
        m_refresh->flush();
        return m_switch;
    }
    QComboBox* subtitlePicker() const
    {
        m_refresh->flush();
        return m_subtitles;
    }
    QList<ChoiceCard*> qualityCards() const
    {
        m_refresh->flush();
        return m_cards;
    }
    ChoiceCard* mp3Card() const
    {
        m_refresh->flush();
        return m_mp3;
    }
    // The panel's refreshes: all model changes of one event-loop turn cause one.
    CoalescedRefresh* refresher() const { return m_refresh; }
    // Texts shown now: placeholder title, format note, estimate note, no-match label (empty when hidden).
    QString placeholderTitle() const;
    QString formatNote() const;
    QString estimateNote() const;
    bool showsNoMatch() const;
    bool showsSubtitlePicker() const;
    bool showsNoSubtitles() const;

private:
    void refresh();
    void rebuildQualities();
    void refreshSelection();
    void refreshSubtitles();

    AppModel* m_model;
    CoalescedRefresh* m_refresh;
    pagekit::SegmentedSwitch* m_switch;
    QWidget* m_placeholder;
    class SymbolView* m_placeholderSymbol;
    QLabel* m_placeholderTitle;
    QWidget* m_audio;
    ChoiceCard* m_mp3;
    QWidget* m_video;
    QVBoxLayout* m_cardList;
    QList<ChoiceCard*> m_cards;
    QStringList m_cardsKey;
    pagekit::SymbolLabel* m_noMatch;
    QLabel* m_formatNote;
    QLabel* m_estimateNote;
    QLabel* m_noSubtitles;
    QComboBox* m_subtitles;
    QLabel* m_subtitleNote;
    QStringList m_subtitleKey;
};
