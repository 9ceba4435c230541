/*
 * Decodes argv word by word; a word that fails still keeps its place in the list.
 */
#include "host/command_line.h"

#include <QStringDecoder>

namespace host {

QString wordToUtf8(const QByteArray& word) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(word);
    // The decoding runs on conversion to QString, so hasError() means something only afterwards.
    return decoder.hasError() ? QString() : text;
}

QStringList readCommandLineArguments(int argc, char** argv) {
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        words << wordToUtf8(QByteArray(argv[i]));
    }
    return words;
}

}  // namespace host
