/*
 * Turns the exception being handled into one console line and a diagnostic toast; outside a catch
 * handler there is none.
 */
#include "app/pages/model/call_failure.h"

#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/qiv_toast.h"

#include <exception>

void reportCallFailure(const QString& prefix, const QString& tag, const QString& suffix) {
    const std::exception_ptr error = std::current_exception();
    console::printLine(prefix + describeError(error) + suffix);
    QivToast::showDebugNetWorkError(error, tag);
}
