#pragma once

#include <QString>

#include <exception>
#include <optional>

class S;

// The pure rules of the account forms (sign-in, registration and binding, password reset): the
// checks before a request, the password digest and the words of the service's refusals.
namespace account_forms {

// 8 to 16 UTF-16 units, both included; nothing trimmed.
bool passwordLengthOk(const QString& password);
// The lower-case hexadecimal SHA-1 of the UTF-8 bytes of the text exactly as typed.
QString passwordDigest(const QString& password);
// White space at both ends removed, the byte-order mark U+FEFF counted as white space.
QString trimmed(const QString& text);

// The message of a gRPC error; nothing for any other failure.
std::optional<QString> grpcMessage(const std::exception_ptr& error);

// What a failed sign-in shows: the device-limit card or a toast.
enum class LoginFailure { maxDevices, maxPassword, wrongAccount, noNetwork, unable };
LoginFailure loginFailure(const std::optional<QString>& message);
// The toast of a failed sign-in (not of maxDevices, which is a card).
QString loginFailureText(const S& s, LoginFailure failure);
// The toasts of a failed registration or binding and of a failed reset-ID mail.
QString registerFailureText(const S& s, const std::optional<QString>& message);
QString resetMailFailureText(const S& s, const std::optional<QString>& message);

// The resend line of the reset page: the text, then " 00:" and the seconds with a leading 0
// below 10.
QString resendCountdownText(const S& s, int seconds);

// The checks of the password change form, in the order they run; the first that fails decides.
enum class PasswordChangeFault { oldInvalid, newInvalid, confirmInvalid, mismatch };
// Lengths are counted trimmed (8 to 16 units); the old password only when it is required. The
// new password as typed must also fit in 16 units: a longer one (blanks around it) would pass
// the trimmed count and then never fit the sign-in form, which counts as typed. New password
// and confirmation are compared as typed.
std::optional<PasswordChangeFault> passwordChangeFault(bool oldRequired, const QString& oldText,
                                                       const QString& newText,
                                                       const QString& confirmText);
// The toast of a failed check.
QString passwordChangeFaultText(const S& s, PasswordChangeFault fault);

// The account requests' language: "zhs" for every Chinese locale, else "en".
QString requestLanguage();

}  // namespace account_forms
