/*
 * Turns the outcome of a service call into diagnostic text. Both success functions meet in
 * showDebugSuccess, which writes to the console and shows a notice; a protobuf message first
 * passes through messageJson. For failures, smartTips builds the text from the exception with the
 * help of extractValueBetween, and falls back to the catalogue's network error text.
 */
#include "app/shared/qiv_toast.h"

#include "app/l10n/catalogue.h"
#include "app/shared/console.h"
#include "app/shared/grpc_error.h"
#include "app/shared/notice.h"
#include "app/shared/service_slot.h"

#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#ifdef ZENT_RELEASE_BUILD
const bool QivToast::isRelease = true;
#else
const bool QivToast::isRelease = false;
#endif

namespace {

// The catalogue's text; its English text before the catalogue is loaded.
QString networkErrorText() {
    return l10n::lookupMessage(QStringLiteral("network_error"),
                               QStringLiteral("Network error, please retry"));
}

QString messageJson(const google::protobuf::Message& message) {
    // The slot is asked on every call, so a form installed later takes effect at once.
    if (const QivToast::MessageText* form = ServiceSlot<QivToast::MessageText>::get()) {
        return form->text(message);
    }
    std::string json;
    // A message that cannot be converted gives an empty text; the toast then still appears under
    // its name.
    if (!google::protobuf::util::MessageToJsonString(message, &json).ok()) {
        return QString();
    }
    return QString::fromStdString(json);
}

// Prints a line the way the debug console wraps long lines: pieces of at most `width`
// characters, broken at a blank where there is one.
void printWrapped(const QString& text, int width) {
    QString rest = text;
    while (rest.size() > width) {
        // The search runs backwards from index width: with width 5, "abcd efgh" has its blank at 4
        // and gives "abcd", then "efgh". Without a blank, or with one only at index 0, the cut is
        // at width, so each pass shortens the text and the loop ends.
        int cut = rest.lastIndexOf(QLatin1Char(' '), width);
        if (cut <= 0) {
            cut = width;
        }
        console::printLine(rest.left(cut));
        rest = rest.mid(cut).trimmed();
    }
    console::printLine(rest);
}

void showDebugSuccess(const QString& data, const QString& name) {
    // showDebugNetWorkSucStr comes here without a build check of its own, so this one must stay.
    if (QivToast::isRelease) {
        return;
    }
    printWrapped(name + QStringLiteral(": ") + data, 10000);
    notice::showDiagnostic(data, name);
}

}  // namespace

QCoro::Task<> QivToast::showDebugNetWorkError(std::exception_ptr, QString) {
    // The desktop never shows the failure toast, whatever the build.
    co_return;
}

QString QivToast::extractValueBetween(const std::optional<QString>& text) {
    if (!text) {
        return QString();
    }
    static const QString marker = QStringLiteral("message:");
    const qsizetype found = text->indexOf(marker);
    if (found < 0) {
        return QString();
    }
    const qsizetype start = found + marker.size();
    const qsizetype comma = text->indexOf(QLatin1Char(','), start);
    // A missing comma is -1 and so also below start. For "message: lost, code" the result is
    // "lost".
    if (comma < start) {
        return QString();
    }
    return text->mid(start, comma - start).trimmed();
}

QString QivToast::smartTips(const std::optional<QString>& tag, std::exception_ptr error) {
    const QString prefix = tag.value_or(QString());
    // Rethrowing a null exception_ptr is undefined, so an absent error goes straight to the
    // fallback.
    if (error) {
        try {
            // Rethrowing is how the type behind the pointer is found. Any other exception is
            // swallowed below and ends in the fallback text.
            std::rethrow_exception(error);
        } catch (const GrpcError& grpc) {
            QString part = extractValueBetween(grpc.message());
            // A message without the "message:" form is shown whole.
            if (part.isEmpty() && !grpc.message().isEmpty()) {
                part = grpc.message();
            }
            const QString codeName = GrpcError::codeName(grpc.code());
            // A code without a name leaves the try block and gets the network error text too.
            if (!codeName.isEmpty()) {
                return prefix + QStringLiteral(" libqiv code=") + QString::number(grpc.code()) +
                       QStringLiteral("； \n libqiv codeName=") + codeName +
                       QStringLiteral("； \n libqiv message=") + part;
            }
        } catch (...) {
        }
    }
    return prefix + networkErrorText();
}

QCoro::Task<> QivToast::showDebugNetWorkSucess(const google::protobuf::Message& data,
                                               QString name) {
    // Checked here as well, so that a release build does not spend time converting the message.
    if (!isRelease) {
        showDebugSuccess(messageJson(data), name);
    }
    co_return;
}

QCoro::Task<> QivToast::showDebugNetWorkSucStr(QString data, QString name) {
    showDebugSuccess(data, name);
    co_return;
}
