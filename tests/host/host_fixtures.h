#pragma once

#include "host/host_output.h"
#include "host/repair_prompt.h"
#include "host/service_control.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace host_testing {

// Both streams, as the text a reader of the console would see on each.
class RecordingOutput final : public host::Output {
public:
    QString stdoutText;
    QString stderrText;
    bool flushedLast = true;  // nothing written since the last flush
    void out(const QString& line) override {
        stdoutText += line + u'\n';
        flushedLast = false;
    }
    void err(const QString& line) override {
        stderrText += line + u'\n';
        flushedLast = false;
    }
    void flush() override { flushedLast = true; }
};

// The service manager as a test sets it up; it records what it was asked, in order.
class FakeServiceControl final : public host::ServiceControl {
public:
    int openConnect = 0;
    int openCreate = 0;
    int lookup = 0;
    Status status{0, true};
    bool startAccepted = true;
    int createResult = 0;
    QStringList calls;
    QString createdProgram;

    int openManager(ManagerAccess access) override;
    int openService() override;
    Status queryStatus() override;
    bool start() override;
    int create(const QString& programPath) override;
};

// Answers the repair question as scripted and keeps the question it was asked.
class ScriptedPrompt final : public host::RepairPrompt {
public:
    Answer answer = Answer::no;
    int asked = 0;
    host::RepairQuestion question;
    Answer ask(const host::RepairQuestion& q) override {
        ++asked;
        question = q;
        return answer;
    }
};

// A process table of our own making: one folder per process id with its exe link. It lies in
// memory where the machine has a memory file system, so large tables build fast.
class FakeProcTree {
public:
    FakeProcTree();
    // Adds a process whose program is at target, run by the user id owner (this test's user
    // when absent).
    void add(qint64 pid, const QString& target, std::optional<uint> owner = std::nullopt);
    // Adds an entry that is no process (or whose link cannot be read).
    void addFolder(const QString& name);
    QString root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// A D-Bus daemon of the test's own, with a connection to it.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    bool isUp() const { return connection_.isConnected(); }
    QString address() const { return address_; }
    // A new connection to the bus under the given name.
    QDBusConnection connect(const QString& name) const;
    QDBusConnection connection() const { return connection_; }

private:
    QProcess daemon_;
    QString address_;
    QDBusConnection connection_{QString()};
};

}  // namespace host_testing
