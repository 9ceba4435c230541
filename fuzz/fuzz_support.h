#pragma once

// What the fuzz targets share: libFuzzer's entry point, the input as Qt and protobuf see it, and
// a check that aborts (so libFuzzer keeps the input) when a parser breaks its own promise.

#include <QByteArray>
#include <QString>

#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Text fields with broken UTF-8 are what the fuzzer sends most; the runtime's complaint about
// each would drown the fuzzer's own report.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    google::protobuf::SetLogHandler(nullptr);
    return 0;
}

#define ZENT_FUZZ_TARGET \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)

// Fails the run with the broken promise named; the input that broke it is written by libFuzzer.
#define FUZZ_ASSERT(condition)                                                                   \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

namespace fuzz {

inline QByteArray bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Several targets feed more than one parser: the first byte chooses which, the rest is the
// parser's input. Seeds carry the choice as a readable letter.
struct Selected {
    char selector = 0;
    QByteArray rest;
};

inline Selected select(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return {};
    }
    return {static_cast<char>(data[0]), bytes(data + 1, size - 1)};
}

// Decodes the wire form the local service sends; false where gRPC would drop the message.
inline bool parseWire(const QByteArray& wire, google::protobuf::Message* message) {
    return message->ParseFromArray(wire.constData(), static_cast<int>(wire.size()));
}

}  // namespace fuzz
