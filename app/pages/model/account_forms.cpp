/*
 * Checks the account form inputs and turns failures into localized texts. Service errors travel in
 * steps: grpcMessage extracts the message from an exception, loginFailure sorts it by the codes it
 * contains, and loginFailureText picks the wording; registering and the reset mail do the sorting
 * and wording in one function. An absent or unrecognised message ends in the general failure text.
 * The functions keep no state.
 */
#include "app/pages/model/account_forms.h"

#include "app/lang/app_localizations.h"
#include "app/shared/grpc_error.h"

#include "l10n.h"

#include <QCryptographicHash>

#include <initializer_list>

namespace account_forms {

namespace {

bool isTrimmedAway(QChar c) {
    // The byte order mark U+FEFF is not a space to QChar, so it is tested separately.
    return c.isSpace() || c.unicode() == 0xFEFF;
}

bool holdsAny(const QString& message, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        // Substring search: a code is found anywhere in a longer message, but only in this exact
        // case.
        if (message.contains(QLatin1String(word), Qt::CaseSensitive)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool passwordLengthOk(const QString& password) {
    // Counts UTF-16 units, not visible characters: 8 and 16 pass, 7 and 17 fail, and a character
    // outside the basic plane counts as two.
    return password.size() >= 8 && password.size() <= 16;
}

QString passwordDigest(const QString& password) {
    // The digest is taken over the UTF-8 bytes and comes out as 40 lowercase hex digits.
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedAway(text.at(begin))) {
        ++begin;
    }
    // Stopping at begin keeps the length from going negative; text of spaces only gives an empty
    // string.
    while (end > begin && isTrimmedAway(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// Returns the first fault found, so the order of the tests decides which text the user sees.
std::optional<PasswordChangeFault> passwordChangeFault(bool oldRequired, const QString& oldText,
                                                       const QString& newText,
                                                       const QString& confirmText) {
    if (oldRequired && !passwordLengthOk(trimmed(oldText))) {
        return PasswordChangeFault::oldInvalid;
    }
    // The untrimmed length is limited too: 15 characters and two trailing spaces pass when trimmed
    // but fail here with 17.
    if (!passwordLengthOk(trimmed(newText)) || newText.size() > 16) {
        return PasswordChangeFault::newInvalid;
    }
    if (!passwordLengthOk(trimmed(confirmText))) {
        return PasswordChangeFault::confirmInvalid;
    }
    // Compared untrimmed, so a trailing space in just one field is a mismatch.
    if (newText != confirmText) {
        return PasswordChangeFault::mismatch;
    }
    return std::nullopt;
}

QString passwordChangeFaultText(const S& s, PasswordChangeFault fault) {
    switch (fault) {
        case PasswordChangeFault::oldInvalid:
            return s.changePwdOldInvalid();
        case PasswordChangeFault::newInvalid:
            return s.changePwdNewInvalid();
        case PasswordChangeFault::confirmInvalid:
            return s.changePwdConfirmInvalid();
        case PasswordChangeFault::mismatch:
            return s.mismatchNewConfirmPassword();
    }
    return QString();
}

std::optional<QString> grpcMessage(const std::exception_ptr& error) {
    if (!error) {
        // Rethrowing a null exception_ptr is undefined, so it is ruled out first.
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const GrpcError& grpc) {
        return grpc.message();
    } catch (...) {
    }
    return std::nullopt;
}

LoginFailure loginFailure(const std::optional<QString>& message) {
    if (!message) {
        return LoginFailure::unable;
    }
    // The groups are tested in order: a message with both this code and password_incorrect counts
    // as maxDevices.
    if (holdsAny(*message, {"user_device_binding_max_num"})) {
        return LoginFailure::maxDevices;
    }
    if (holdsAny(*message, {"login_password_max_try", "user_deleted", "user_disabled"})) {
        return LoginFailure::maxPassword;
    }
    if (holdsAny(*message, {"password_incorrect", "user_not_found"})) {
        return LoginFailure::wrongAccount;
    }
    if (holdsAny(*message, {"Internet is not connected"})) {
        return LoginFailure::noNetwork;
    }
    return LoginFailure::unable;
}

QString loginFailureText(const S& s, LoginFailure failure) {
    switch (failure) {
        case LoginFailure::maxDevices:
            return s.maxdevicemsg();
        case LoginFailure::maxPassword:
            return s.maxpassword();
        case LoginFailure::wrongAccount:
            return s.loginFailed();
        case LoginFailure::noNetwork:
            return s.networkIssue();
        case LoginFailure::unable:
            break;
    }
    return s.unabletologin();
}

QString registerFailureText(const S& s, const std::optional<QString>& message) {
    if (message) {
        if (holdsAny(*message, {"already_redeemed"})) {
            return s.already_redeemed();
        }
        if (holdsAny(*message, {"already_registered"})) {
            return s.already_registered();
        }
        if (holdsAny(*message, {"invalid_channel_name", "invalid_ref_userId"})) {
            return s.referral_code_error();
        }
    }
    return s.registerFailed();
}

QString resetMailFailureText(const S& s, const std::optional<QString>& message) {
    if (message) {
        if (holdsAny(*message, {"user_deleted", "user_disabled"})) {
            return s.maxpassword();
        }
        if (holdsAny(*message, {"invalid_email"})) {
            return s.invalid_email();
        }
        if (holdsAny(*message, {"Internet is not connected"})) {
            return s.connectErrMsg();
        }
    }
    return s.sendFailed();
}

QString resendCountdownText(const S& s, int seconds) {
    // Pads to two digits: 9 gives 00:09 and 10 gives 00:10. The minutes are fixed at 00, so the
    // value should stay within 0 to 59.
    return s.registerEmailNotReceived() +
           (seconds <= 9 ? QStringLiteral(" 00:0") : QStringLiteral(" 00:")) +
           QString::number(seconds);
}

QString requestLanguage() {
    return lang_codes::accountRequestLanguage();
}

}  // namespace account_forms
