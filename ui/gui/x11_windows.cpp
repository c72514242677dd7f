// X11 part of the window search: the client windows of the display's window manager
// (_NET_CLIENT_LIST), or the root's children where no window manager runs; titles from
// _NET_WM_NAME (UTF-8). Windows without WM_CLASS are Qt's helper windows and are skipped.
#include <QGuiApplication>

#include "window_titles.h"

#ifdef DK_HAVE_XCB
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#endif

namespace ui {

#ifdef DK_HAVE_XCB
namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// Bytes of a property; empty when absent.
QByteArray property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    QByteArray out;
    if (prop == XCB_ATOM_NONE) return out;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1 << 16), nullptr);
    if (r) {
        const int len = xcb_get_property_value_length(r);
        if (len > 0) out = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), len);
    }
    free(r);
    return out;
}

}  // namespace

QStringList x11TopLevelTitles() {
    QStringList titles;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return titles;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return titles;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    for (; screens.rem; xcb_screen_next(&screens)) {
        const xcb_window_t root = screens.data->root;
        std::vector<xcb_window_t> windows;
        const QByteArray list = property(c, root, clientList, XCB_ATOM_WINDOW);
        if (!list.isEmpty()) {
            const auto* ids = reinterpret_cast<const xcb_window_t*>(list.constData());
            windows.assign(ids, ids + list.size() / qsizetype(sizeof(xcb_window_t)));
        } else if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
            const xcb_window_t* kids = xcb_query_tree_children(tree);
            windows.assign(kids, kids + xcb_query_tree_children_length(tree));
            free(tree);
        }
        for (xcb_window_t w : windows) {
            if (property(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).isEmpty()) continue;
            const QByteArray name = property(c, w, netName, utf8);
            if (!name.isEmpty())
                titles << QString::fromUtf8(name);
            else  // a client that sets only the old property: Latin-1 text
                titles << QString::fromLatin1(
                    property(c, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY));
        }
    }
    return titles;
}

#else

QStringList x11TopLevelTitles() { return {}; }

#endif

}  // namespace ui
