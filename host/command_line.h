#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace host {

// A command-line word as UTF-8 text: strict, so a word that is not valid UTF-8 becomes the
// empty text rather than a guess.
QString wordToUtf8(const QByteArray& word);

// The words after the program name.
QStringList readCommandLineArguments(int argc, char** argv);

}  // namespace host
