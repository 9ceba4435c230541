#pragma once

// The window of the start-up benchmark's yardsticks (bench/startup.sh): a bare Qt Widgets
// window of the main window's size, 61 widgets in 768x576, that prints the moment of its first
// paint as zent's marks do ("zent-bench first-frame wall_ns=... cpu_ms=...") and ends there, or
// with --stay S stays S seconds after that paint (for its peak memory).

#include "app/main/bench_mark_line.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace bare_window {

// The seconds of --stay S on the command line; 0 (end at the first paint) without it.
inline int staySeconds(int argc, char** argv) {
    int stay = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--stay") == 0) {
            stay = std::atoi(argv[i + 1]);
        }
    }
    return stay;
}

class Window final : public QWidget {
public:
    Window(const QString& title, int staySeconds) : stay_(staySeconds) {
        setWindowTitle(title);
        resize(768, 576);
        // 60 children: a grid of labels, buttons, inputs and boxes, 15 of each.
        auto* grid = new QGridLayout(this);
        for (int row = 0; row < 15; ++row) {
            grid->addWidget(new QLabel(QStringLiteral("Label %1").arg(row)), row, 0);
            grid->addWidget(new QPushButton(QStringLiteral("Button %1").arg(row)), row, 1);
            grid->addWidget(new QLineEdit(QStringLiteral("Text %1").arg(row)), row, 2);
            grid->addWidget(new QCheckBox(QStringLiteral("Box %1").arg(row)), row, 3);
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (painted_) {
            return;
        }
        painted_ = true;
        bench_marks::printMark("first-frame");
        if (stay_ <= 0) {
            _exit(0);
        }
        QTimer::singleShot(stay_ * 1000, qApp, &QCoreApplication::quit);
    }

private:
    int stay_;
    bool painted_ = false;
};

}  // namespace bare_window
