/*
 * Filters log records by one root level shared by all loggers and prints them as single console
 * lines. log prints within the call, while write defers its line through the application's event
 * loop.
 */
#include "app/shared/logger.h"

#include "app/shared/console.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {
Logger::Level g_rootLevel = Logger::INFO;
}

void Logger::setRootLevel(Level level) {
    g_rootLevel = level;
}

Logger::Level Logger::rootLevel() {
    return g_rootLevel;
}

QString Logger::format(Level level, const QString& name, const QString& message) {
    return QString::fromLatin1(level.name) + QStringLiteral(": ") + name + QStringLiteral(": ") +
           message;
}

void Logger::log(Level level, const QString& message) const {
    // The second test is needed for a record logged at OFF itself: its value equals the root's, so
    // the first test would let it through.
    if (level.value < g_rootLevel.value || g_rootLevel == OFF) {
        return;
    }
    console::printLine(format(level, name_, message));
}

void Logger::write(const QString& text, bool isError) {
    QString line = QStringLiteral("** ") + text + QStringLiteral(". isError: [") +
                   (isError ? QStringLiteral("true") : QStringLiteral("false")) +
                   QStringLiteral("]");
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue on, so the line is printed at
    // once.
    if (app == nullptr) {
        console::printLine(line);
        return;
    }
    QMetaObject::invokeMethod(
        app, [line = std::move(line)] { console::printLine(line); }, Qt::QueuedConnection);
}
