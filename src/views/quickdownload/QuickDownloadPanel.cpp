/*
 * Shows, places and hides the quick-download window for the controller, which reaches it through
 * the panel-host interface. Each showing picks a screen, computes the frame, replaces the old card
 * with a new one, and sets the mask and the X11 properties before the window is mapped. Screen
 * changes and the closing keys travel the other way, as calls on the controller. The folder dialog
 * runs asynchronously: one callback is stored while it is open, and the dialog's finished signal
 * hands it the chosen path or nullopt.
 */
#include "views/quickdownload/QuickDownloadPanel.h"

#include "platform/PanelPlacement.h"
#include "quickdownload/ClipboardNotchController.h"
#include "views/quickdownload/NotchDownloadView.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#ifdef VANTLE_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

#ifdef VANTLE_HAVE_XCB
// Null unless Qt runs on its xcb platform plugin, so callers skip their X11 work in a Wayland
// session, for example.
xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Looks up an atom by name and waits for the server's answer. The 0 asks the server to create the
// name if it does not exist yet; without a reply the result is XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    // xcb replies are allocated with malloc and belong to the caller, so the value is copied out
    // before the reply is freed.
    free(reply);
    return result;
}
#endif

// The window is cut to the card's outline: only on X11 without a compositing manager, where a
// translucent window would show black corners. Wayland compositors always composite.
bool needsMask()
{
#ifdef VANTLE_HAVE_XCB
    if (xcb_connection_t* connection = x11Connection()) {
        // A compositing manager announces itself by owning this selection, where S0 stands for
        // screen 0. No owner, or no reply at all, counts as not composited and leads to the mask.
        const xcb_atom_t selection = atom(connection, "_NET_WM_CM_S0");
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
        const bool composited = owner && owner->owner != XCB_WINDOW_NONE;
        free(owner);
        return !composited;
    }
#endif
    return false;
}

} // namespace

QuickDownloadPanel::QuickDownloadPanel(ClipboardNotchController* controller, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      m_controller(controller)
{
    setObjectName(QStringLiteral("quickDownloadPanel"));
    setWindowTitle(QStringLiteral("Vantle Quick Download"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing only hides the window, so the object the controller holds as its panel host stays
    // alive.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    watchScreens();
}

QuickDownloadPanel::~QuickDownloadPanel()
{
    // Another host may have been registered in the meantime, so the panel withdraws only its own
    // registration.
    if (m_controller && m_controller->panelHost() == this)
        m_controller->setPanelHost(nullptr);
}

void QuickDownloadPanel::watchScreens()
{
    // Any change of the screen setup re-places a visible card.
    const auto changed = [this] {
        if (m_controller)
            m_controller->screensChanged();
    };
    const auto watch = [this, changed](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, changed);
        connect(screen, &QScreen::availableGeometryChanged, this, changed);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    // A screen plugged in later is not in the list walked above, so it gets its own geometry
    // connections before the card is placed again.
    connect(qApp, &QGuiApplication::screenAdded, this, [watch, changed](QScreen* screen) {
        watch(screen);
        changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, changed);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, changed);
}

QScreen* QuickDownloadPanel::targetScreen() const
{
    const std::optional<QString> wanted = m_controller ? m_controller->screenName() : std::nullopt;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (wanted) {
        for (QScreen* screen : screens) {
            if (screen->name() == *wanted)
                return screen;
        }
    }
    // Reached when the controller names no screen, or when the named one is no longer connected.
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    return screens.isEmpty() ? nullptr : screens.first();
}

void QuickDownloadPanel::showPanel()
{
    if (!m_controller || !m_controller->model())
        return;
    QScreen* screen = targetScreen();
    if (!screen)
        return;
    // Set only once a model and a screen are known, so hasPanel() stays false if every call so far
    // returned early.
    m_created = true;
    // Linux screens have no camera housing: the top inset is 0.
    constexpr int topInset = 0;
    const QRect frame = platform::PanelPlacement::topCentre(screen->geometry(), screen->availableGeometry(), topInset);

    // The card is rebuilt on every showing.
    if (m_card)
        delete m_card;
    // Deleting a widget also takes it out of its layout, so the new card becomes the layout's only
    // item.
    m_card = new NotchDownloadView(m_controller, m_controller->model()->queue(), topInset, this);
    m_card->setFixedSize(frame.size());
    layout()->addWidget(m_card);

    // The handle is null until the native window exists; until then the position given to move()
    // decides the screen.
    if (windowHandle())
        windowHandle()->setScreen(screen);
    setFixedSize(frame.size());
    move(frame.topLeft());
    // Asked again on every showing because a compositor can start or stop in between; clearMask()
    // then removes a mask left by an earlier showing.
    if (needsMask())
        setMask(NotchDownloadView::cardShape(QRectF(QPointF(0, 0), QSizeF(frame.size()))).toFillPolygon().toPolygon());
    else
        clearMask();
    // Has to come before show(), because the function returns at once for a visible window.
    applyWindowSystemHints();
    show();
    raise();
    // Window managers may place a window themselves when it is mapped.
    move(frame.topLeft());
}

void QuickDownloadPanel::applyWindowSystemHints()
{
#ifdef VANTLE_HAVE_XCB
    // Window managers drop these states when a window is hidden: they are set before every showing.
    xcb_connection_t* connection = x11Connection();
    if (!connection || isVisible())
        return;
    // winId() creates the native window if there is none yet, which gives the properties a target
    // before mapping.
    const auto window = static_cast<xcb_window_t>(winId());
    // Before the window is mapped: every desktop, above others, outside the taskbar and the pager. The
    // platform plugin keeps these states when it adds its own at mapping time.
    const xcb_atom_t states[] = {atom(connection, "_NET_WM_STATE_STICKY"), atom(connection, "_NET_WM_STATE_ABOVE"),
                                 atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // 32 is the size of one item in bits and 4 the number of entries in states, so the count has
    // to change together with the array.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        4, states);
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // xcb collects requests on the client side; the flush sends them before show() maps the
    // window.
    xcb_flush(connection);
#endif
}

void QuickDownloadPanel::orderOut()
{
    hide();
}

bool QuickDownloadPanel::isPanelVisible() const
{
    return m_created && isVisible();
}

std::optional<QString> QuickDownloadPanel::screenUnderPointer() const
{
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen->name();
    return std::nullopt;
}

bool QuickDownloadPanel::hasModalWindow() const
{
    return QApplication::activeModalWidget() != nullptr;
}

void QuickDownloadPanel::beginFolderSheet(const QString& startFolder, std::function<void(std::optional<QString>)> done)
{
    // One sheet at a time: a call made while one is open leaves that sheet and its callback in
    // place.
    if (m_sheet)
        return;
    auto* sheet = new QFileDialog(this, QStringLiteral("Choose folder"), startFolder);
    sheet->setObjectName(QStringLiteral("quickDownloadFolderSheet"));
    sheet->setFileMode(QFileDialog::Directory);
    sheet->setOption(QFileDialog::ShowDirsOnly, true);
    sheet->setLabelText(QFileDialog::Accept, QStringLiteral("Choose folder"));
    sheet->setAcceptMode(QFileDialog::AcceptOpen);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    m_sheetDone = std::move(done);
    connect(sheet, &QFileDialog::finished, this, [this, sheet](int result) {
        std::optional<QString> chosen;
        if (result == QDialog::Accepted) {
            // The selected folder, else the folder the sheet shows.
            const QStringList selected = sheet->selectedFiles();
            chosen = selected.isEmpty() ? sheet->directory().absolutePath() : selected.first();
        }
        // Cleared before the callback runs, so that the callback may itself open another sheet.
        if (m_sheet == sheet)
            m_sheet = nullptr;
        // Moving the callback out of the member first means it runs at most once for each sheet.
        if (auto done = std::exchange(m_sheetDone, {}))
            done(chosen);
    });
    sheet->open();
}

void QuickDownloadPanel::endFolderSheet()
{
    // Rejecting emits finished, so the stored callback still runs, with nullopt.
    if (m_sheet)
        m_sheet->reject();
}

void QuickDownloadPanel::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+period works like Esc. Only the Control bit is tested, so further modifiers held with
    // it make no difference.
    if (event->key() == Qt::Key_Escape ||
        (event->key() == Qt::Key_Period && event->modifiers() & Qt::ControlModifier)) {
        if (m_controller)
            m_controller->dismiss();
        // Skipping the base class leaves the event accepted; QWidget's own handler would ignore it
        // and let it travel on.
        return;
    }
    QWidget::keyPressEvent(event);
}
