#pragma once

#include "app/WorkspacePage.h"
#include "pages/LinkField.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class AppModel;
class PrimaryButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class QueueSection;
class SecondaryButton;
class ThumbnailView;

namespace pagekit {
class LineLimitedLabel;
class MiddleElidedLabel;
class SymbolLabel;
} // namespace pagekit

// The download page: heading, link section (field, Analyze, status line, notices, error), and, once a
// video is analysed or a job exists, the video card (or the next-download card), the destination row
// and the queue. A pure view of the model: it calls model operations from user input only, and
// refreshing a control from the model never calls back into the model.
class DownloadPage : public QWidget {
    Q_OBJECT
public:
    using ShowPage = std::function<void(const WorkspacePage&)>;
    using Now = std::function<QDateTime()>;

    DownloadPage(AppModel* model, ShowPage showPage, QWidget* parent = nullptr);
    ~DownloadPage() override;

    // The time the elapsed line counts to (tests inject their own; default: the system clock).
    void setNow(Now now);

    bool isLoadedLayout() const { return m_loaded; }
    QString headingSubtitle() const;
    QString elapsedText() const;
    // The status line's form: "analyzing", "empty" or "refresh".
    QString statusForm() const;
    bool hasElapsedTimer() const { return m_elapsedTimer != nullptr; }

    LinkField* linkField() const { return m_field; }
    PrimaryButton* analyzeButton() const { return m_analyze; }
    QueueSection* queue() const { return m_queue; }
    // The elapsed-time text for a message, a start and a moment (negative or invalid counts as 0).
    static QString elapsedText(const QString& message, const QDateTime& start, const QDateTime& now);

private:
    QWidget* buildHeading();
    QWidget* buildLinkSection();
    QWidget* buildSummaryCard();
    QWidget* buildDestinationRow();
    void refreshLayout();
    void refreshLinkText();
    void refreshAnalysis();
    void refreshNotices();
    void refreshSummary();
    void refreshDestination();
    void updateElapsed();
    void scheduleElapsedTick();

    AppModel* m_model;
    ShowPage m_showPage;
    Now m_now;
    bool m_loaded = false;

    QVBoxLayout* m_stack = nullptr;
    QLabel* m_subtitle = nullptr;
    LinkField* m_field = nullptr;
    PrimaryButton* m_analyze = nullptr;
    QStackedWidget* m_status = nullptr;
    QLabel* m_elapsed = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_refresh = nullptr;
    QWidget* m_statusEmpty = nullptr;
    QWidget* m_statusAnalyzing = nullptr;
    pagekit::SymbolLabel* m_recipeProblem = nullptr;
    pagekit::SymbolLabel* m_subtitleNotice = nullptr;
    QWidget* m_errorCard = nullptr;
    pagekit::SymbolLabel* m_errorText = nullptr;
    SecondaryButton* m_signIn = nullptr;
    QLabel* m_hint = nullptr;

    QWidget* m_summary = nullptr;
    ThumbnailView* m_thumbnail = nullptr;
    pagekit::LineLimitedLabel* m_summaryTitle = nullptr;
    QWidget* m_metaRow = nullptr;
    QLabel* m_site = nullptr;
    QLabel* m_dot = nullptr;
    QLabel* m_duration = nullptr;
    QLabel* m_ready = nullptr;
    pagekit::LineLimitedLabel* m_summaryDetail = nullptr;

    QWidget* m_destination = nullptr;
    QLabel* m_folderName = nullptr;
    pagekit::MiddleElidedLabel* m_folderPath = nullptr;

    QueueSection* m_queue = nullptr;
    QPointer<QTimer> m_elapsedTimer;
};
