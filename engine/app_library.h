#pragma once

#include <QLibrary>
#include <QString>

namespace engine {

// How the application's libraries are loaded: the host loads data/app.so, and app.so the rest
// of the application beside it, the same way. Each library binds its references to its own
// dependencies first (gRPC, abseil, OpenSSL, protobuf, Qt) instead of searching the whole process
// for each: a quarter of the time to the first frame was the loader's symbol look-ups. Sanitizer
// runtimes refuse deep binding, so a sanitizer build goes without it.
inline void prepareAppLibrary(QLibrary& library, const QString& path) {
    library.setFileName(path);
#ifndef ZENT_NO_DEEP_BIND
    library.setLoadHints(QLibrary::DeepBindHint);
#endif
}

}  // namespace engine
