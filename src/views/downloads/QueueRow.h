#pragma once

#include "ui/ElidedLabel.h"
#include "views/downloads/QueueRowLook.h"

#include <QDateTime>
#include <QPixmap>
#include <QWidget>

#include <functional>

class ByteProgressRow;
class CompletionMark;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QVBoxLayout;
class SecondaryButton;
class SymbolView;
class ThumbnailView;

// One card of the download queue: thumbnail with the completion badge, title and size, status line, the
// one action button, byte progress per part while the job runs (and for 0.3 s after it completes), the
// failure text, the offer to convert for any player, and a context menu.
//
// A view of one job's row data: setRowData() updates the same widget in place on every change (hover,
// focus and the byte rows' glide survive a progress tick). Its actions are signals carrying the job id;
// the owner looks the job up when they arrive. The row loads its own thumbnail from the job's picture
// link (http and https only).
class QueueRow : public QWidget {
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;

    explicit QueueRow(const QueueRowData& data, bool conversionBusy = false, QWidget* parent = nullptr);

    void setRowData(const QueueRowData& data);
    void setConversionBusy(bool busy);
    // The clock the settle and badge rules read (the model's clock; default the system clock).
    void setNow(Now now);

    const QueueRowData& rowData() const { return m_data; }
    QUuid jobID() const { return m_data.id; }
    QueueRowLook look() const;
    bool isSettled() const { return m_settled; }

    // Pieces, for the owner and tests.
    SecondaryButton* actionButton() const { return m_action; }
    QPushButton* convertButton() const { return m_convert; }
    CompletionMark* completionMark() const { return m_mark; }
    ThumbnailView* thumbnail() const { return m_thumbnail; }
    QList<ByteProgressRow*> byteRows() const { return m_stages; }
    QString titleText() const;
    QString sizeText() const;
    QString statusText() const;
    QString errorText() const;
    bool showsTransfer() const;
    bool showsConvertRow() const;
    bool showsErrorLine() const;
    // The context menu as it would open now (the caller owns it).
    QMenu* makeContextMenu(QWidget* parent = nullptr);
    // Runs the action button's action.
    void performAction();

Q_SIGNALS:
    void cancelRequested(const QUuid& jobID);
    void retryRequested(const QUuid& jobID);
    void revealRequested(const QUuid& jobID);
    void convertRequested(const QUuid& jobID);
    void sessionSettingsRequested(const QUuid& jobID);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(bool statusChanged);
    void showPlaceholder();
    void fitActionLabel();
    void request(QueueRowAction action);
    void request(QueueRowMenuItem item);

    QueueRowData m_data;
    bool m_conversionBusy = false;
    bool m_settled = false;
    bool m_first = true;
    Now m_now;
    QTimer* m_settle;

    ThumbnailView* m_thumbnail;
    QString m_placeholderSymbol;
    CompletionMark* m_mark;
    viewkit::ElidedLabel* m_title;
    viewkit::ElidedLabel* m_size;
    viewkit::ElidedLabel* m_status;
    SecondaryButton* m_action;
    QWidget* m_transfer;
    QVBoxLayout* m_stageLayout;
    QList<ByteProgressRow*> m_stages;
    viewkit::ElidedLabel* m_footer;
    QWidget* m_errorLine;
    QLabel* m_error;
    QWidget* m_convertRow;
    QPushButton* m_convert;
    QWidget* m_titleLine;
    QString m_actionTitle;
    QString m_actionSymbol;
};
