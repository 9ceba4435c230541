#include "app/shared/number_progress.h"

#include "app/shared/dialogs.h"
#include "app/shared/pixel_font.h"
#include "app/theme/theme_default.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

NumberProgress::NumberProgress(double value, QWidget* parent) : QWidget(parent), value_(value) {
    setObjectName(QStringLiteral("numberProgress"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NumberProgress::setValue(double value) {
    value_ = value;
    update();
}

QString NumberProgress::text(double value) {
    if (value >= 1) {
        return QStringLiteral("100%");
    }
    // A tiny allowance turns 28.999… back into the whole percentage it stands for, while a real
    // fraction (0.555) still truncates to its whole part.
    const double percent = std::floor(value * 100.0 + 1e-6);
    return QString::number(static_cast<int>(std::clamp(percent, 0.0, 99.0))) + QLatin1Char('%');
}

QSize NumberProgress::sizeHint() const {
    return QSize(100, 30);  // the bar 10 high, 10 of space above and below
}

void NumberProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const theme_default::ThemeColors& colours = theme_default::colors(QivDialog::darkInUse());
    const QRectF bar(0, 10, width(), 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.divider);
    painter.drawRoundedRect(bar, 5, 5);
    const double filled = std::clamp(value_, 0.0, 1.0) * bar.width();
    const QRectF done(bar.left(), bar.top(), filled, bar.height());
    if (filled > 0) {
        painter.setBrush(colours.primary);
        painter.drawRoundedRect(done, 5, 5);
    }
    // The percentage in the colour that reads on what lies under each part of it: white (the
    // colour on the primary colour) on the filled part, the text colour on the rest.
    painter.setFont(pixelFont(8));
    const QString label = text(value_);
    painter.setClipRect(done);
    painter.setPen(colours.onPrimary);
    painter.drawText(bar, Qt::AlignCenter, label);
    painter.setClipRect(QRectF(done.right(), bar.top(), bar.width() - filled, bar.height()));
    painter.setPen(colours.text);
    painter.drawText(bar, Qt::AlignCenter, label);
}
