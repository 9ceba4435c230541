// A library without the application entry.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int test_not_an_app() {
    return 1;
}
