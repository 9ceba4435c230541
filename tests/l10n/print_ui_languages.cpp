// Prints the system's preferred languages as this Qt reports them, one a line.
#include <QCoreApplication>
#include <QLocale>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (const QString& tag : QLocale::system().uiLanguages())
        std::printf("%s\n", qPrintable(tag));
    return 0;
}
