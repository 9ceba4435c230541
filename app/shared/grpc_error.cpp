/*
 * Builds the error's whole text once, at construction, so that what() can return a pointer into a
 * string the exception owns.
 */
#include "app/shared/grpc_error.h"

// toString() reads code_ and message_, so what_ must stay declared after both in the class.
GrpcError::GrpcError(int code, QString message)
    : code_(code), message_(std::move(message)), what_(toString().toStdString()) {}

QString GrpcError::codeName(int code) {
    static const char* const names[] = {"OK",
                                        "CANCELLED",
                                        "UNKNOWN",
                                        "INVALID_ARGUMENT",
                                        "DEADLINE_EXCEEDED",
                                        "NOT_FOUND",
                                        "ALREADY_EXISTS",
                                        "PERMISSION_DENIED",
                                        "RESOURCE_EXHAUSTED",
                                        "FAILED_PRECONDITION",
                                        "ABORTED",
                                        "OUT_OF_RANGE",
                                        "UNIMPLEMENTED",
                                        "INTERNAL",
                                        "UNAVAILABLE",
                                        "DATA_LOSS",
                                        "UNAUTHENTICATED"};
    // The code is the index into names: 14 gives UNAVAILABLE, while -1 or 17 would read outside
    // the array.
    if (code < 0 || code > 16) {
        return QStringLiteral("UNKNOWN");
    }
    return QString::fromLatin1(names[code]);
}

QString GrpcError::toString() const {
    // One arg() call fills all three places together, so a "%1" inside the message is kept as
    // text.
    return QStringLiteral("gRPC Error (code: %1, codeName: %2, message: %3)")
        .arg(QString::number(code_), codeName(code_), message_);
}
