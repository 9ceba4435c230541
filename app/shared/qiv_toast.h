#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace google::protobuf {
class Message;
}

// The diagnostic toasts: a developer aid that a release build never shows. The failure toast is
// not shown on the desktop in any build.
class QivToast {
public:
    // Fixed when the program is built: true for every build type but Debug. The delivered build
    // is a release build.
    static const bool isRelease;

    // After a failed service call. Does nothing on the desktop; never fails.
    static QCoro::Task<> showDebugNetWorkError(std::exception_ptr error, QString tag = {});

    // The diagnostic text of a failed call: for a gRPC error the tag followed by its code, the
    // code's name and the message part; otherwise the tag followed by the network error text.
    static QString smartTips(const std::optional<QString>& tag, std::exception_ptr error);

    // The trimmed words between the first "message:" and the first comma after it; the empty
    // text when either is missing, and for no text.
    static QString extractValueBetween(const std::optional<QString>& text);

    // A successful answer, outside release builds: a debug line "<name>: <data>" and a long
    // toast. Nothing at all in a release build.
    static QCoro::Task<> showDebugNetWorkSucess(const google::protobuf::Message& data,
                                                QString name);
    static QCoro::Task<> showDebugNetWorkSucStr(QString data, QString name);

    // How a message reads in the success toast. The start-up fills the context's
    // ServiceSlot<MessageText> with the client's form; without it, the protocol-buffers JSON
    // form.
    class MessageText {
    public:
        virtual ~MessageText() = default;
        virtual QString text(const google::protobuf::Message& message) const = 0;
    };
};
