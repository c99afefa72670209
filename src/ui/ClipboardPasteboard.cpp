/*
 * Presents the application's clipboard through a pollable interface: signals advance a counter,
 * while the read methods fetch the current content at each call and cache nothing.
 */
#include "ui/ClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

ClipboardPasteboard::ClipboardPasteboard(QObject* parent) : QObject(parent)
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // The signal also fires for the X11 primary selection, so without this test merely
        // selecting text would count as a change.
        if (mode == QClipboard::Clipboard)
            ++m_changeCount;
    });
}

bool ClipboardPasteboard::hasConcealedContent() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return false;
    const QStringList formats = data->formats();
    const QString hint = platform::Pasteboard::passwordManagerHintFormat();
    return platform::Pasteboard::isConcealed(formats, formats.contains(hint) ? data->data(hint) : QByteArray());
}

std::optional<QString> ClipboardPasteboard::text() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return std::nullopt;
    // URLs come before text, and just the first is returned, percent-encoded; if it is invalid,
    // the plain text is tried.
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        if (!urls.isEmpty() && urls.first().isValid())
            return urls.first().toString(QUrl::FullyEncoded);
    }
    if (data->hasText())
        return data->text();
    return std::nullopt;
}
