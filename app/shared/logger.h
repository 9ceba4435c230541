#pragma once

#include <QString>

#include <functional>

// Named loggers with one root level, printed as "LEVEL: name: message".
class Logger {
public:
    struct Level {
        const char* name;
        int value;
        friend bool operator==(const Level& a, const Level& b) { return a.value == b.value; }
    };
    static constexpr Level ALL{"ALL", 0};
    static constexpr Level FINEST{"FINEST", 300};
    static constexpr Level FINER{"FINER", 400};
    static constexpr Level FINE{"FINE", 500};
    static constexpr Level CONFIG{"CONFIG", 700};
    static constexpr Level INFO{"INFO", 800};
    static constexpr Level WARNING{"WARNING", 900};
    static constexpr Level SEVERE{"SEVERE", 1000};
    static constexpr Level SHOUT{"SHOUT", 1200};
    static constexpr Level OFF{"OFF", 2000};

    explicit Logger(QString name) : name_(std::move(name)) {}

    const QString& name() const { return name_; }

    void log(Level level, const QString& message) const;
    void finest(const QString& m) const { log(FINEST, m); }
    void finer(const QString& m) const { log(FINER, m); }
    void fine(const QString& m) const { log(FINE, m); }
    void config(const QString& m) const { log(CONFIG, m); }
    void info(const QString& m) const { log(INFO, m); }
    void warning(const QString& m) const { log(WARNING, m); }
    void severe(const QString& m) const { log(SEVERE, m); }
    void shout(const QString& m) const { log(SHOUT, m); }

    // The root level; records below it are dropped. INFO at start-up, ALL in developer mode.
    static void setRootLevel(Level level);
    static Level rootLevel();

    // How a record reads on the console.
    static QString format(Level level, const QString& name, const QString& message);

    // The log writer of the page router: prints "** <text>. isError: [<isError>]" once the
    // current task has finished, so its line follows lines printed right after the call.
    static void write(const QString& text, bool isError = false);

private:
    QString name_;
};
