/*
 * Puts one environment variable in place if absent, and later removes only what it added.
 */
#include "host/x11_images.h"

#include <QByteArray>
#include <QtGlobal>

namespace host {

X11ImagesOverConnection::X11ImagesOverConnection() {
    if (!qEnvironmentVariableIsSet(kVariable)) {
        set_ = qputenv(kVariable, QByteArrayLiteral("1"));
    }
}

X11ImagesOverConnection::~X11ImagesOverConnection() {
    release();
}

void X11ImagesOverConnection::release() {
    // Cleared by the first release, so the destructor's repeat call does nothing.
    if (set_) {
        qunsetenv(kVariable);
        set_ = false;
    }
}

}  // namespace host
