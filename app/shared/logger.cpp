#include "app/shared/logger.h"

#include "app/shared/console.h"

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
    if (level.value < g_rootLevel.value || g_rootLevel == OFF) {
        return;
    }
    console::printLine(format(level, name_, message));
}
