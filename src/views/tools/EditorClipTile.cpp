/*
 * Builds the card for one clip and turns mouse input on it into signals; it does not change the
 * clip order itself. Presses arrive by two roads: through the event filter when they land on the
 * large open button, and through the tile's own mouse handlers elsewhere on the card. Both feed
 * followDrag, which shares one press state between them and decides when a press has become a
 * drag. The owner calls setPosition after each change of order or lock, since title and button
 * states come from there.
 */
#include "views/tools/EditorClipTile.h"

#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/EditorClipThumbnail.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr qreal kRadius = 11;

// A button without chrome: its content is the label; only keyboard focus shows.
class PlainButton : public QPushButton {
public:
    explicit PlainButton(QWidget* parent) : QPushButton(parent) {}

protected:
    // The base class is not called, so no button frame or text is drawn; the child widgets supply
    // the content.
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::shared().blue(0.6), 2));
        painter.setBrush(Qt::NoBrush);
        // The 2-wide pen is centred on its line, so an inset of 1 keeps the whole ring inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

SecondaryButton* symbolButton(const QString& symbol, const QString& name, QWidget* parent)
{
    auto* button = new SecondaryButton(QString(), parent);
    button->setSymbol(symbol);
    button->setFont(Theme::font(TextStyle::caption));
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

} // namespace

EditorClipTile::EditorClipTile(const QString& path, const VideoEditorModel& editor, QWidget* parent)
    : QuietSurface(kRadius, false, parent), m_path(path)
{
    auto* column = viewkit::column(this, 9, QMargins(12, 12, 12, 12));
    m_open = new PlainButton(this);
    m_open->setCursor(Qt::PointingHandCursor);
    m_open->setFixedWidth(132);
    auto* label = viewkit::column(m_open, 9);
    m_thumbnail = new EditorClipThumbnail(path, editor, m_open);
    label->addWidget(m_thumbnail);
    auto* titleRow = viewkit::row(nullptr, 4);
    auto* film = new SymbolView(QStringLiteral("film"), 10, m_open);
    film->setWeight(QFont::DemiBold);
    titleRow->addWidget(film);
    // Stays empty until setPosition supplies the number.
    m_title =
        viewkit::text(QString(), Theme::font(TextStyle::caption, QFont::DemiBold), viewkit::Tone::primary, m_open);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    label->addLayout(titleRow);
    m_fileName = viewkit::wrappingText(QFileInfo(path).fileName(), Theme::font(TextStyle::caption),
                                       viewkit::Tone::primary, m_open);
    m_fileName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The fixed size keeps tiles equally tall whether the file name is short or long.
    m_fileName->setFixedSize(132, 30); // two lines of the caption font
    m_fileName->setWordWrap(true);
    label->addWidget(m_fileName);
    // Must run after the content has been added, as it reaches just the children that exist by
    // now. Without it the labels would be hit instead of the button.
    for (QWidget* child : m_open->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // QPushButton works out its size hint from its own text and icon, not from a layout inside it,
    // so the height is taken from the layout.
    m_open->setFixedHeight(m_open->layout()->sizeHint().height());
    m_open->setAccessibleName(QFileInfo(path).fileName());
    // The button handles its own mouse events, so the tile has to watch them here to notice a drag
    // that starts on it.
    m_open->installEventFilter(this);
    column->addWidget(m_open);

    auto* buttons = viewkit::row(nullptr, 6);
    m_left = symbolButton(QStringLiteral("chevron.left"), tr("Move left"), this);
    m_right = symbolButton(QStringLiteral("chevron.right"), tr("Move right"), this);
    m_remove = symbolButton(QStringLiteral("trash"), tr("Remove"), this);
    buttons->addWidget(m_left);
    buttons->addWidget(m_right);
    buttons->addStretch(1);
    buttons->addWidget(m_remove);
    column->addLayout(buttons);

    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_open, &QPushButton::clicked, this, &EditorClipTile::opened);
    connect(m_left, &QPushButton::clicked, this, [this] { Q_EMIT moveRequested(-1); });
    connect(m_right, &QPushButton::clicked, this, [this] { Q_EMIT moveRequested(1); });
    connect(m_remove, &QPushButton::clicked, this, &EditorClipTile::removeRequested);
}

QString EditorClipTile::titleText() const
{
    return m_title->text();
}

QString EditorClipTile::fileNameText() const
{
    return m_fileName->text();
}

void EditorClipTile::setPosition(int index, int count, bool locked)
{
    // Positions count from 0 and titles from 1. With three clips, index 0 reads as number 1 and
    // cannot move left, while index 2 reads as number 3 and cannot move right.
    m_title->setText(tr("Clip ") + QString::number(index + 1));
    m_left->setEnabled(index > 0 && !locked);
    m_right->setEnabled(index < count - 1 && !locked);
    m_remove->setEnabled(!locked);
}

void EditorClipTile::setOutlined(bool outlined)
{
    if (outlined == m_outlined)
        return;
    m_outlined = outlined;
    update();
}

void EditorClipTile::paintEvent(QPaintEvent* event)
{
    QuietSurface::paintEvent(event);
    if (!m_outlined)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::shared().primary(0.4), 1));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen width keeps the 1-wide line within the card, and the radius
    // shrinks by the same half to stay parallel to the card's corner.
    painter.drawRoundedRect(cardRect().adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
}

bool EditorClipTile::followDrag(QEvent* event)
{
    // A press that moves far enough is a drag of the clip, not a click.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press of another button clears the flag, so it cannot start a drag.
        m_pressed = mouse->button() == Qt::LeftButton;
        // Global coordinates give the same distance whether the button or the tile received the
        // event.
        m_pressAt = mouse->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_pressed = false;
    } else if (event->type() == QEvent::MouseMove && m_pressed) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->globalPosition().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the signal, so one press announces at most one drag even if a handler
            // runs its own event loop and the release does not get here.
            m_pressed = false;
            // A button that is up gives no click on release, so it is lifted before the drag is
            // announced.
            m_open->setDown(false);
            Q_EMIT dragRequested();
            return true;
        }
    }
    return false;
}

bool EditorClipTile::eventFilter(QObject* watched, QEvent* event)
{
    // Only the move that starts a drag is swallowed; other events go on to the button, which still
    // needs them for its clicks.
    if (watched == m_open && followDrag(event))
        return true;
    return QuietSurface::eventFilter(watched, event);
}

void EditorClipTile::mousePressEvent(QMouseEvent* event)
{
    // The result does not matter here, as the tile has no click of its own to suppress. Accepting
    // the event keeps it from going on to the parent widget.
    followDrag(event);
    event->accept();
}

void EditorClipTile::mouseMoveEvent(QMouseEvent* event)
{
    followDrag(event);
    event->accept();
}

void EditorClipTile::mouseReleaseEvent(QMouseEvent* event)
{
    followDrag(event);
    event->accept();
}
