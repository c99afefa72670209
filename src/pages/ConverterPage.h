#pragma once

#include "ui/CoalescedRefresh.h"

#include <QWidget>

#include <optional>

class ConverterModel;
class ConverterProgressRow;
class PrimaryButton;
class QCheckBox;
class QLabel;
class SecondaryButton;
struct ConversionMediaInfo;

namespace pagekit {
class LineLimitedLabel;
class MiddleElidedLabel;
class SymbolLabel;
} // namespace pagekit

// The converter page: header, the empty state or the chosen file with its details, the output folder,
// the Trash switch, the progress or completion card, and the error card. A pure view of the model.
class ConverterPage : public QWidget {
    Q_OBJECT
public:
    explicit ConverterPage(ConverterModel* model, QWidget* parent = nullptr);

    // The chosen-file card's detail line for a file's information: "1920 × 1080 · H264 · 24.3 MB · 3:12",
    // each part present only when its data is.
    static QString detailLine(const ConversionMediaInfo& info);

    // What is shown now (for tests and diagnostics).
    bool showsEmptyState() const;
    bool showsFileCard() const;
    bool showsDestination() const;
    bool showsTrashSwitch() const;
    bool showsProgressCard() const;
    bool showsCompletionCard() const;
    bool showsErrorCard() const;
    QString fileName() const;
    QString detailText() const;
    QString progressHeading() const;
    QString writtenText() const;
    QString completionFileName() const;
    QString errorText() const;
    QString destinationPath() const;
    QCheckBox* trashSwitch() const { return settled(m_trash); }
    SecondaryButton* fileChangeButton() const { return settled(m_fileChange); }
    SecondaryButton* folderChangeButton() const { return settled(m_folderChange); }
    SecondaryButton* cancelButton() const { return settled(m_cancel); }
    SecondaryButton* showButton() const { return settled(m_show); }
    PrimaryButton* chooseButton() const { return settled(m_choose); }
    // The page's refreshes: all model changes of one event-loop turn cause one.
    CoalescedRefresh* refresher() const { return m_refresh; }

private:
    // Runs a pending refresh first, so what a caller reads right after a model change is current.
    template <typename T> T* settled(T* widget) const
    {
        m_refresh->flush();
        return widget;
    }
    // The page's sections, top to bottom; each sets the fields of its widgets and returns its root.
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeEmptyState(QWidget* parent);
    QWidget* makeFileCard(QWidget* parent);
    QWidget* makeDestination(QWidget* parent);
    QWidget* makeTrashSwitch(QWidget* parent);
    QWidget* makeProgressCard(QWidget* parent);
    QWidget* makeCompletionCard(QWidget* parent);
    QWidget* makeErrorCard(QWidget* parent);
    void followModel();
    void refresh();
    void refreshProgress();

    ConverterModel* m_model;
    CoalescedRefresh* m_refresh;
    QWidget* m_empty;
    PrimaryButton* m_choose;
    QWidget* m_fileCard;
    pagekit::LineLimitedLabel* m_fileName;
    QLabel* m_detail;
    SecondaryButton* m_fileChange;
    QWidget* m_destination;
    pagekit::MiddleElidedLabel* m_folder;
    SecondaryButton* m_folderChange;
    QCheckBox* m_trash;
    QWidget* m_progressCard;
    QLabel* m_progressHeading;
    SecondaryButton* m_cancel;
    ConverterProgressRow* m_progress;
    QLabel* m_written;
    QWidget* m_completionCard;
    QLabel* m_outputName;
    SecondaryButton* m_show;
    QWidget* m_errorCard;
    pagekit::SymbolLabel* m_error;
};
