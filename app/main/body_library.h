#pragma once

#include <QString>

class QWidget;

// The rest of the application beside this library: data/app_body.so, which holds the client and
// its transport (gRPC, protobuf, OpenSSL), the controllers and the screens. The first frame needs
// none of them, so app.so loads it only after the window's first paint.
namespace body_library {

inline constexpr char kFileName[] = "app_body.so";

// The body's one entry: steps 9 to 13 of the start-up, in the frame host of the held frame.
// Whatever it throws reaches the caller.
using Build = void (*)(QWidget* frameHost);
inline constexpr char kBuildSymbol[] = "zent_app_build";

// The body's file: beside the file of this library.
QString path();

// Loads the body (once; later calls find it loaded) and answers its entry. Nothing when it
// cannot be loaded or has no entry: the reason is printed on the console and the run ends with
// exit code 1, since the window would stay empty for good.
Build load();

}  // namespace body_library
