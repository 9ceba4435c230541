#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class DevelopController;
class AssetsController;
class SystemController;
class QLabel;
class QVBoxLayout;
class QCheckBox;

// The hidden debug page: what the local service reports about itself, a captcha switch, a test
// exception and the forced request mode.
class DebugVersionView : public QWidget {
    Q_OBJECT
public:
    explicit DebugVersionView(QWidget* parent = nullptr);

    static const QStringList& requestModeLabels();
    QList<int> selectedModes() const { return selectedModes_; }
    bool prefsLoaded() const { return prefsLoaded_; }

    // Asks every getter anew.
    void build();
    void selectMode(int position);

private:
    QCoro::Task<> loadPrefs();
    // Shows prefix, the answer and suffix in label once the answer arrives.
    QCoro::Task<> fill(QLabel* label, QString prefix, QString suffix, QCoro::Task<QString> answer);
    void refreshModes();

    DevelopController& develop_;
    AssetsController& assets_;
    SystemController& system_;
    QList<QLabel*> rows_;
    QWidget* modeList_ = nullptr;
    QList<QCheckBox*> modeBoxes_;
    QList<int> selectedModes_;
    bool prefsLoaded_ = false;
};
