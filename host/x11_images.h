#pragma once

namespace host {

// This process's windows send their contents to the X server over the connection, not
// through shared memory.
//
// Through shared memory, Qt's X11 plug-in waits for the server to have read an image before it
// paints into it again: a round trip, with a wake-up of the GUI thread and of the plug-in's
// event reader, at every frame of an animation. The home page's glow repaints a narrow ring ten
// times a second, and those waits were most of the idle page's wake-ups. Over the connection
// nothing waits; a repaint of the whole window costs a few milliseconds more.
//
// Made before the QApplication, whose X11 connection reads the setting as it opens. release(),
// once the application is made, puts the environment back as it was, so that the programs
// started from here (the browser of a checkout) inherit nothing of it. A user's own setting is
// left as it is.
class X11ImagesOverConnection {
public:
    X11ImagesOverConnection();
    ~X11ImagesOverConnection();
    X11ImagesOverConnection(const X11ImagesOverConnection&) = delete;
    X11ImagesOverConnection& operator=(const X11ImagesOverConnection&) = delete;

    void release();

    // The environment variable of Qt's X11 plug-in.
    static constexpr const char* kVariable = "QT_XCB_NO_MITSHM";

private:
    bool set_ = false;
};

}  // namespace host
