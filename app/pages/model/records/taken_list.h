#pragma once

#include <QList>

#include <google/protobuf/repeated_ptr_field.h>

#include <utility>

// The entries of a reply's repeated field, moved into a list that is sized once. A reply may
// carry thousands of entries: a copy would hold each of them twice until the reply goes.
template <class T>
QList<T> takeEntries(google::protobuf::RepeatedPtrField<T>& field) {
    QList<T> out;
    out.reserve(field.size());
    for (T& entry : field) {
        out.append(std::move(entry));
    }
    return out;
}
