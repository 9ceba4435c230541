#pragma once

#include <QString>

#include <exception>
#include <string>

// A failed call to the local service: the gRPC status code and the service's message.
class GrpcError : public std::exception {
public:
    enum Code {
        ok = 0,
        cancelled = 1,
        unknown = 2,
        invalidArgument = 3,
        deadlineExceeded = 4,
        notFound = 5,
        alreadyExists = 6,
        permissionDenied = 7,
        resourceExhausted = 8,
        failedPrecondition = 9,
        aborted = 10,
        outOfRange = 11,
        unimplemented = 12,
        internal = 13,
        unavailable = 14,
        dataLoss = 15,
        unauthenticated = 16,
    };

    GrpcError(int code, QString message);

    int code() const { return code_; }
    const QString& message() const { return message_; }
    static QString codeName(int code);

    // "gRPC Error (code: 14, codeName: UNAVAILABLE, message: ...)": the form log lines carry.
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int code_;
    QString message_;
    std::string what_;
};
