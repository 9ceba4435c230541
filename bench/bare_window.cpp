// The yardstick of the start-up benchmark (bench/startup.sh): the bare Qt Widgets window of
// bare_window.h alone.

#include "bench/bare_window.h"

int main(int argc, char** argv) {
    const int stay = bare_window::staySeconds(argc, argv);
    QApplication app(argc, argv);
    bare_window::Window window(QStringLiteral("bare"), stay);
    window.show();
    return QApplication::exec();
}
