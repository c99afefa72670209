#include "views/tools/EditorPlayerView.h"

#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "views/downloads/RefreshScheduler.h"
#include "views/tools/EditorGeometry.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

constexpr qreal kAreaRadius = 14;

// The area's rounded outline, the clip of every layer that fills it.
QPainterPath areaPath(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kAreaRadius, kAreaRadius);
    return path;
}

void paintCard(QWidget* widget, qreal opacity)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * opacity)));
    painter.drawRoundedRect(QRectF(widget->rect()), kAreaRadius, kAreaRadius);
}

QLabel* whiteLabel(TextStyle style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The cards are dark in both schemes: their buttons label in white.
void whiteButtonText(QWidget* button)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
}

} // namespace

// ---- EditorPlayerView

EditorPlayerView::EditorPlayerView(VideoEditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&editor, &VideoEditorModel::playerChanged, this, &EditorPlayerView::attachSink);
    // A frame of an item that is gone must not stay on screen.
    connect(&editor, &VideoEditorModel::canPlayChanged, this, [this] {
        if (!m_editor.canPlay() && !m_frame.isNull()) {
            m_frame = QImage();
            update();
        }
    });
    attachSink();
}

void EditorPlayerView::attachSink()
{
    QVideoSink* sink = MultimediaEditorPlayer::videoSink(m_editor);
    if (sink == m_sink)
        return;
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    m_sink = sink;
    if (sink)
        connect(sink, &QVideoSink::videoFrameChanged, this, &EditorPlayerView::showFrame);
}

void EditorPlayerView::showFrame(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return;
    QImage image = frame.toImage();
    if (image.isNull())
        return;
    // The frame carries the stream's display rotation; the converted image is as stored.
    const int angle = int(frame.rotationAngle());
    if (frame.mirrored())
        image = image.mirrored(true, false);
    const bool quarter = angle == 90 || angle == 270;
    if (angle != 0 && (!quarter || image.size() == frame.size()))
        image = image.transformed(QTransform().rotate(angle));
    m_frame = image;
    update();
    Q_EMIT frameShown();
}

QRectF EditorPlayerView::pictureRect() const
{
    const QSizeF picture = m_frame.isNull() ? QSizeF(m_editor.pictureSize()) : QSizeF(m_frame.size());
    return editorgeometry::aspectFitRect(picture, size());
}

void EditorPlayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(areaPath(rect()));
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isNull())
        painter.drawImage(pictureRect(), m_frame);
}

// ---- EditorSpinner

EditorSpinner::EditorSpinner(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setAccessibleName(tr("Loading"));
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void EditorSpinner::showEvent(QShowEvent*)
{
    m_timer->start();
}

void EditorSpinner::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

void EditorSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height()) - 4;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 3));
    painter.drawEllipse(box);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(box, -m_angle * 16, 100 * 16);
}

// ---- EditorLoadingOverlay

EditorLoadingOverlay::EditorLoadingOverlay(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), m_editor(editor)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* spinner = new EditorSpinner(this);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    m_label = whiteLabel(TextStyle::callout, this);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    m_cancel = new SecondaryButton(tr("Cancel"), this);
    whiteButtonText(m_cancel);
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_editor.cancelPreview(); });
    refresh();
}

QString EditorLoadingOverlay::text() const
{
    return m_label->text();
}

void EditorLoadingOverlay::refresh()
{
    const bool preparing = m_editor.isPreparingPreview();
    m_label->setText(preparing ? tr("Creating a preview…") : tr("Loading video…"));
    m_cancel->setVisible(preparing);
    adjustSize();
}

void EditorLoadingOverlay::paintEvent(QPaintEvent*)
{
    paintCard(this, 0.8);
}

// ---- EditorErrorOverlay

EditorErrorOverlay::EditorErrorOverlay(VideoEditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor)
{
    setMaximumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* symbol = new SymbolView(QStringLiteral("play.slash"), Theme::spec(TextStyle::title2).pixelSize, this);
    symbol->setColor(Qt::white);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    m_message = whiteLabel(TextStyle::callout, this);
    m_message->setWordWrap(true);
    m_message->setMaximumHeight(m_message->fontMetrics().lineSpacing() * 4);
    column->addWidget(m_message);
    m_preview = new SecondaryButton(tr("Create compatible preview"), this);
    whiteButtonText(m_preview);
    column->addWidget(m_preview, 0, Qt::AlignHCenter);
    connect(m_preview, &QPushButton::clicked, this, [this] { m_editor.prepareCompatiblePreview(); });
    refresh();
}

QString EditorErrorOverlay::message() const
{
    return m_message->text();
}

void EditorErrorOverlay::refresh()
{
    m_message->setText(m_editor.previewError());
    m_message->setAccessibleName(m_editor.previewError());
}

void EditorErrorOverlay::paintEvent(QPaintEvent*)
{
    paintCard(this, 0.9);
}

// ---- EditorPlayerArea

EditorPlayerArea::EditorPlayerArea(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_view(new EditorPlayerView(editor, this)),
      m_loading(new EditorLoadingOverlay(editor, this)), m_error(new EditorErrorOverlay(editor, this)),
      m_refresh(new RefreshScheduler([this] { refresh(); }, this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumSize(160, 90);
    for (auto signal : {&VideoEditorModel::isLoadingChanged, &VideoEditorModel::isPreparingPreviewChanged,
                        &VideoEditorModel::previewErrorChanged})
        connect(&editor, signal, m_refresh, &RefreshScheduler::schedule);
    refresh();
}

void EditorPlayerArea::setPictureLayer(QWidget* layer)
{
    if (m_layer == layer)
        return;
    delete m_layer;
    m_layer = layer;
    if (layer) {
        layer->setParent(this);
        layer->stackUnder(m_loading);
        layer->show();
    }
    layoutChildren();
}

int EditorPlayerArea::heightForWidth(int width) const
{
    return width * 9 / 16;
}

QSize EditorPlayerArea::sizeHint() const
{
    return {640, 360};
}

void EditorPlayerArea::refreshNow()
{
    m_refresh->flush();
}

void EditorPlayerArea::refresh()
{
    const bool busy = m_editor.isLoading() || m_editor.isPreparingPreview();
    m_loading->refresh();
    m_error->refresh();
    m_loading->setVisible(busy);
    m_error->setVisible(!busy && !m_editor.previewError().isEmpty());
    layoutChildren();
}

void EditorPlayerArea::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void EditorPlayerArea::layoutChildren()
{
    // The picture keeps 16:9 within whatever the layout gives, centred.
    const QRectF fit = editorgeometry::aspectFitRect(QSizeF(16, 9), size());
    const QRect area = fit.toAlignedRect().intersected(rect());
    m_view->setGeometry(area);
    if (m_layer)
        m_layer->setGeometry(area);
    for (QWidget* card : {static_cast<QWidget*>(m_loading), static_cast<QWidget*>(m_error)}) {
        const int w = std::min(card->maximumWidth(), area.width() - 24);
        const int h = std::min(card->heightForWidth(w) > 0 ? card->heightForWidth(w) : card->sizeHint().height(),
                               area.height() - 24);
        const int cw = std::min(w, std::max(card->sizeHint().width(), card->minimumSizeHint().width()));
        card->setGeometry(area.x() + (area.width() - cw) / 2, area.y() + (area.height() - h) / 2, cw, h);
    }
}
