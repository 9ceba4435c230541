#pragma once

#include "app/shared/observable.h"

#include <QString>

// The data of the about page's QR code: the text it encodes and the packaged picture drawn in its
// middle. Listeners hear of changes when they are told (notifyListeners).
class HomeProvider : public ObservableBase {
    Q_OBJECT
public:
    using ObservableBase::ObservableBase;

    void notifyListeners() { emit changed(); }

    QString qrData;
    QString qrImage;
};
