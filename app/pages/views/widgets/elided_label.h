#pragma once

#include "app/shared/plain_label.h"

// A plain text on one line that ends in an ellipsis where its room ends. Its width does not
// depend on its text, so a long text from the service (a device name, an e-mail address at the
// length bound) neither widens the page nor pushes the controls beside it out of sight. text()
// stays the whole text.
class ElidedLabel : public PlainLabel {
public:
    using PlainLabel::PlainLabel;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
