#pragma once

#include <QString>

namespace host {

// The host's two standard streams. The start-up writes fixed lines to them; tests record them.
class Output {
public:
    virtual ~Output() = default;
    virtual void out(const QString& line) = 0;  // one line (the line end is added) to stdout
    virtual void err(const QString& line) = 0;  // one line to stderr
    virtual void flush() = 0;
};

// The process's own stdout and stderr, as UTF-8.
class StdStreams final : public Output {
public:
    void out(const QString& line) override;
    void err(const QString& line) override;
    void flush() override;
};

}  // namespace host
