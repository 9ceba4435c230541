#pragma once

#include <QString>

// The models' way with a failed call, inside a catch handler: print the fixed prefix, the error
// and the suffix, then hand the error to the diagnostic toast with the tag (none when empty).
void reportCallFailure(const QString& prefix, const QString& tag, const QString& suffix = {});
