/*
 * Tells whether Num Lock is on by asking the X server for its indicator or, where that gives no
 * answer, from a flag that starts as off and flips with each reported key press.
 */
#include "keyboard.h"

#include <QGuiApplication>

#if defined(TAGLOOM_HAVE_X11)
#include <X11/XKBlib.h>
#include <qguiapplication_platform.h>
#endif

namespace platform {
namespace {
bool g_seenNumLock = false;
}

void noteNumLockPressed()
{
    g_seenNumLock = !g_seenNumLock;
}

bool numLockOn()
{
#if defined(TAGLOOM_HAVE_X11)
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (Display *display = x11->display()) {
            // True looks up an existing atom without creating one; None then leads to the flag
            // below.
            const Atom numLock = XInternAtom(display, "Num Lock", True);
            Bool on = False;
            if (numLock != None && XkbGetNamedIndicator(display, numLock, nullptr, &on, nullptr, nullptr))
                return on;
        }
    }
#endif
    return g_seenNumLock;
}

} // namespace platform
