// X11 part of the window search: every top-level window, that is the root's children and the
// client windows of the display's window manager (_NET_CLIENT_LIST); titles from _NET_WM_NAME
// (UTF-8), else WM_NAME. Also what the window manager reports of its windows' stacking and of
// the active one.
#include <QGuiApplication>

#include "window_titles.h"

#ifdef DK_HAVE_XCB
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <set>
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

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

QString windowTitle(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netName, xcb_atom_t utf8) {
    const QByteArray name = property(c, w, netName, utf8);
    if (!name.isEmpty()) return QString::fromUtf8(name);
    // a client that sets only the old property: Latin-1 text
    return QString::fromLatin1(property(c, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY));
}

}  // namespace

QStringList x11TopLevelTitles() {
    QStringList titles;
    xcb_connection_t* c = x11Connection();
    if (!c) return titles;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    for (; screens.rem; xcb_screen_next(&screens)) {
        const xcb_window_t root = screens.data->root;
        // The root's children are the windows that no window manager frames (hidden ones,
        // those of clients it does not manage, all of them where none runs); the windows it
        // frames sit inside its frames and are in its client list.
        std::set<xcb_window_t> windows;
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
            const xcb_window_t* kids = xcb_query_tree_children(tree);
            windows.insert(kids, kids + xcb_query_tree_children_length(tree));
            free(tree);
        }
        const QByteArray list = property(c, root, clientList, XCB_ATOM_WINDOW);
        const auto* ids = reinterpret_cast<const xcb_window_t*>(list.constData());
        windows.insert(ids, ids + list.size() / qsizetype(sizeof(xcb_window_t)));
        for (xcb_window_t w : windows) {
            const QString title = windowTitle(c, w, netName, utf8);
            if (!title.isEmpty()) titles << title;
        }
    }
    return titles;
}

QString x11WindowManager() {
    xcb_connection_t* c = x11Connection();
    if (!c) return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const QByteArray w = property(c, root, check, XCB_ATOM_WINDOW);
    if (w.size() < qsizetype(sizeof(xcb_window_t))) return {};
    const xcb_window_t wm = *reinterpret_cast<const xcb_window_t*>(w.constData());
    // the check window names itself too while its window manager lives
    if (property(c, wm, check, XCB_ATOM_WINDOW) != w) return {};
    return windowTitle(c, wm, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"));
}

namespace {

// The windows a property of the root window lists.
QList<WId> rootWindowList(const char* name) {
    QList<WId> out;
    xcb_connection_t* c = x11Connection();
    if (!c) return out;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QByteArray list = property(c, root, atom(c, name), XCB_ATOM_WINDOW);
    const auto* ids = reinterpret_cast<const xcb_window_t*>(list.constData());
    for (qsizetype i = 0; i < list.size() / qsizetype(sizeof(xcb_window_t)); ++i) out << WId(ids[i]);
    return out;
}

}  // namespace

QList<WId> x11StackingOrder() { return rootWindowList("_NET_CLIENT_LIST_STACKING"); }

WId x11ActiveWindow() {
    const QList<WId> active = rootWindowList("_NET_ACTIVE_WINDOW");
    return active.isEmpty() ? 0 : active.front();
}

#else

QStringList x11TopLevelTitles() { return {}; }
QString x11WindowManager() { return {}; }
QList<WId> x11StackingOrder() { return {}; }
WId x11ActiveWindow() { return 0; }

#endif

}  // namespace ui
