#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// The port file the local service writes: the one port its API listens on, on this machine.

// The longest port file read: a port with any sensible white space around it fits.
inline constexpr qint64 kMaxPortFileBytes = 64;

// The port written in the port file: decimal digits, white space around them ignored; anything
// else, more than kMaxPortFileBytes bytes, or a number outside 1..65535, is not a port.
std::optional<int> parsePortText(const QByteArray& utf8);
