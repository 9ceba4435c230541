// The yardstick of the start-up benchmark (bench/startup.sh): a bare Qt Widgets program of the
// main window's size, 61 widgets in a 768x576 window, that prints the moment of its first paint
// as zent's marks do ("zent-bench first-frame wall_ns=... cpu_ms=...") and ends there. With
// --stay S it stays S seconds after that paint instead (for its peak memory).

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

namespace {

class Window final : public QWidget {
public:
    explicit Window(int staySeconds) : stay_(staySeconds) {}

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

}  // namespace

int main(int argc, char** argv) {
    int stay = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--stay") == 0) {
            stay = std::atoi(argv[i + 1]);
        }
    }
    QApplication app(argc, argv);
    Window window(stay);
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(768, 576);
    // 60 children: a grid of labels, buttons, inputs and boxes, 15 of each.
    auto* grid = new QGridLayout(&window);
    for (int row = 0; row < 15; ++row) {
        grid->addWidget(new QLabel(QStringLiteral("Label %1").arg(row)), row, 0);
        grid->addWidget(new QPushButton(QStringLiteral("Button %1").arg(row)), row, 1);
        grid->addWidget(new QLineEdit(QStringLiteral("Text %1").arg(row)), row, 2);
        grid->addWidget(new QCheckBox(QStringLiteral("Box %1").arg(row)), row, 3);
    }
    window.show();
    return QApplication::exec();
}
