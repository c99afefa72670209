/*
 * Asks the editor for a clip's picture once, at construction, and repaints when the PNG data
 * arrives. Until then, or when the data does not decode, painting falls through to the symbol on a
 * faint background.
 */
#include "views/tools/EditorClipThumbnail.h"

#include "editor/VideoEditorModel.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

EditorClipThumbnail::EditorClipThumbnail(const QString& path, const VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(132, 74);
    editor.thumbnail(path, this, [this](const QByteArray& png) {
        m_image = QImage::fromData(png, "PNG");
        // Set whether or not the data decoded, so isLoaded() can be true while hasImage() is
        // false.
        m_loaded = true;
        update();
    });
}

void EditorClipThumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(rect());
    QPainterPath clip;
    clip.addRoundedRect(frame, 6, 6);
    painter.setClipPath(clip);
    painter.fillRect(frame, QColor(0, 0, 0, int(0.12 * 255)));
    if (!m_image.isNull()) {
        // Scaled to fill: the image covers the frame, its overflow cut off evenly.
        const QSizeF fill = QSizeF(m_image.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        // A 1920 × 1080 frame scales to 132 × 74.25 here, so 0.125 is cut off at the top and at
        // the bottom.
        const QRectF target(frame.center().x() - fill.width() / 2, frame.center().y() - fill.height() / 2, fill.width(),
                            fill.height());
        painter.drawImage(target, m_image);
        return;
    }
    const QString glyph = symbols::glyph(QStringLiteral("film"));
    painter.setFont(symbols::font(17));
    painter.setPen(Theme::shared().secondaryText());
    painter.drawText(frame, Qt::AlignCenter, glyph);
}
