#pragma once

#include <QByteArray>

#include <optional>

// The choices about the display that must be made before the application object exists.
namespace platform::graphics {

// What an X server offers for OpenGL: GLX itself, and the ways its clients reach a graphics card (DRI3 and
// DRI2 for Mesa's card drivers, NV-GLX for NVIDIA's own driver).
struct XServerGl {
    bool offersGlx = false;
    bool offersDri3 = false;
    bool offersDri2 = false;
    bool offersNvidiaGlx = false;
};

// Asks the X server of display (for example ":0"; empty: the one $DISPLAY names) what it offers. One round
// trip on the local socket, a few milliseconds. nullopt when no server answers.
std::optional<XServerGl> queryXServer(const QByteArray& display = {});

// Whether OpenGL on such a server is drawn by the processor (Mesa's llvmpipe, softpipe or swrast): it offers
// GLX but no way to a graphics card, or Mesa is told to draw in software (alwaysSoftware: the value of
// LIBGL_ALWAYS_SOFTWARE, empty when unset).
bool rendersInSoftware(const XServerGl& server, const QByteArray& alwaysSoftware);

// Whether the platform plugin Qt will load is X11's (xcb), given QT_QPA_PLATFORM as it is now.
bool usesXcb(const QByteArray& platformVariable);

// Prepares the environment Qt reads when the application object is made:
// - on an X display, Qt's X11 platform plugin unless the user chose one (the clipboard watcher sees other
//   applications' copies only through X11; under Wayland that is XWayland);
// - on an X server whose OpenGL is drawn in software, no GL integration (QT_XCB_GL_INTEGRATION=none) unless
//   the user set one. There Qt Multimedia turns each video frame into a picture through an OpenGL context it
//   makes on first use; on a software renderer that takes longer than the player waits for the frame to be
//   taken, and the player stops with "Internal data stream error". Without GL the frame is converted by the
//   processor directly, which is what the software renderer would do anyway. Where a graphics card draws,
//   nothing changes.
// Returns true when it turned the GL integration off.
bool prepareApplicationEnvironment();

} // namespace platform::graphics
