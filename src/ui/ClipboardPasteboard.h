#pragma once

#include "platform/Pasteboard.h"

#include <QObject>

// The system clipboard (QClipboard's clipboard mode) as a platform::Pasteboard: its change counter grows
// with every QClipboard::changed signal of that mode, so a watcher compares a number on each poll and
// reads the content only after a change. Under X11 (also XWayland) changes made by other applications
// are seen; a Wayland-only session reports them only while this application has the focus.
class ClipboardPasteboard : public QObject, public platform::Pasteboard {
    Q_OBJECT
public:
    explicit ClipboardPasteboard(QObject* parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    bool hasConcealedContent() const override;
    std::optional<QString> text() const override;

private:
    qint64 m_changeCount = 0;
};
