#pragma once

#include "transcript/TranscriptSearch.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class PrimaryButton;
class QComboBox;

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class SecondaryButton;
class TranscriptTextView;
class TranscriptWorkspace;

// The transcript page: a column of cards through which the user gives a YouTube link, finds its caption
// tracks, picks one, extracts it as text, and searches, copies and saves that text. The work is done by
// the TranscriptWorkspace; the page reads and writes the clipboard, runs the save panel (through the
// platform workspace) and writes the chosen file. Changes of one event-loop turn make one refresh.
//
// The page's own state (search text, current match, copied mark, its own error) starts afresh whenever
// the page comes back on screen; the workspace keeps link, tracks and transcript.
class TranscriptView : public QWidget {
    Q_OBJECT
public:
    // Makes the YouTube sign-in settings shown in the page's sheet: embedded (no card of its own), checking
    // connectionCheckURL, with a return button that runs onReturn. May return null.
    using SignInSettingsFactory =
        std::function<QWidget*(const std::optional<QUrl>& connectionCheckURL, std::function<void()> onReturn)>;

    struct Hooks {
        SignInSettingsFactory signInSettings;
        // Used when there is no sign-in settings view to put in a sheet: shows the sign-in settings
        // elsewhere (the settings page).
        std::function<void()> showSignInSettingsElsewhere;
    };

    explicit TranscriptView(TranscriptWorkspace* workspace, Hooks hooks = {}, QWidget* parent = nullptr);
    ~TranscriptView() override;

    // Page operations (also what the buttons run).
    void pasteLink();
    void copyText();
    void saveText();
    void moveMatch(int step);
    void openSignInSettings();

    // View state.
    std::optional<QString> localError() const { return m_localError; }
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString& query);
    int activeMatch() const { return m_activeMatch; }
    bool isCopied() const { return m_copied; }
    QDialog* signInSheet() const { return m_sheet; }

    // What the cards show now.
    QString errorText() const;
    QString matchLabelText() const;
    QString wordCountText() const;
    static int wordCount(const QString& text);
    QList<TextRange> matches() const;

    // The controls, for tests and the accessibility tree.
    QLineEdit* linkField() const { return m_linkField; }
    PrimaryButton* findButton() const { return m_find; }
    SecondaryButton* pasteButton() const { return m_paste; }
    QComboBox* trackPicker() const { return m_picker; }
    PrimaryButton* extractButton() const { return m_extract; }
    QLineEdit* searchField() const { return m_searchField; }
    SecondaryButton* previousButton() const { return m_previous; }
    SecondaryButton* nextButton() const { return m_next; }
    SecondaryButton* copyButton() const { return m_copy; }
    PrimaryButton* saveButton() const { return m_save; }
    TranscriptTextView* textView() const { return m_text; }
    QWidget* errorCard() const { return m_errorCard; }
    QWidget* progressCard() const { return m_progressCard; }
    QWidget* captionCard() const { return m_captionCard; }
    QWidget* transcriptCard() const { return m_transcriptCard; }
    QLabel* phaseLabel() const { return m_phase; }
    QLabel* captionNote() const { return m_captionNote; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildHero();
    QWidget* buildLinkCard();
    QWidget* buildErrorCard();
    QWidget* buildProgressCard();
    QWidget* buildCaptionCard();
    QWidget* buildTranscriptCard();
    void scheduleRefresh();
    void refresh();
    void transcriptChanged();
    void resetViewState();
    void setLocalError(const std::optional<QString>& error);
    QString matchLabelText(qsizetype count) const;

    TranscriptWorkspace* m_workspace;
    Hooks m_hooks;
    bool m_refreshPending = false;
    bool m_leftScreen = false;

    std::optional<QString> m_localError;
    QString m_searchQuery;
    int m_activeMatch = 0;
    bool m_copied = false;
    QPointer<QDialog> m_sheet;

    QScrollArea* m_scroll = nullptr;
    QLineEdit* m_linkField = nullptr;
    SecondaryButton* m_paste = nullptr;
    PrimaryButton* m_find = nullptr;
    QWidget* m_errorCard = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_progressCard = nullptr;
    QLabel* m_phase = nullptr;
    QWidget* m_captionCard = nullptr;
    QLabel* m_videoTitle = nullptr;
    QLabel* m_trackCount = nullptr;
    QComboBox* m_picker = nullptr;
    QLabel* m_captionNote = nullptr;
    PrimaryButton* m_extract = nullptr;
    QWidget* m_transcriptCard = nullptr;
    QLineEdit* m_searchField = nullptr;
    QPushButton* m_clearSearch = nullptr;
    QLabel* m_matchLabel = nullptr;
    SecondaryButton* m_previous = nullptr;
    SecondaryButton* m_next = nullptr;
    TranscriptTextView* m_text = nullptr;
    QLabel* m_words = nullptr;
    SecondaryButton* m_copy = nullptr;
    PrimaryButton* m_save = nullptr;
};
