#pragma once

#include "app/shared/observable.h"

#include <QObject>

class UserController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Observable<bool> connectBusy{false};
};
