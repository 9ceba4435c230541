#pragma once

#include "app/pages/model/records/inbox.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace connection_widgets {
class Picture;
}

// One row of the inbox: picture, title, text and time over the row's background, on a panel
// that slides sideways to uncover one action on either side, each half the row wide: "Delete"
// on the leading side (slide toward the trailing side), "Read" or "Unread" on the trailing
// side. Dragged with the mouse, or with the arrow keys while the row has the focus (Escape
// closes it); Enter, Space or a click on the panel is a tap. Every text is plain text.
class InboxRow : public QWidget {
    Q_OBJECT
public:
    enum class Side { none, leading, trailing };  // the action uncovered

    explicit InboxRow(const Inbox& row, QWidget* parent = nullptr);

    const Inbox row;

    struct Look {
        QColor background;  // of the panel: the theme's, or the unread colour
        QColor title;
        QColor hint;
        QColor focus;
        QFont titleFont;
        QFont hintFont;
        QString deleteText;
        QString readText;  // "Read" or "Unread"
    };
    void set(const Look& look);

    void open(Side side);
    Side openSide() const { return side_; }
    // The panel's sideways offset now (positive: moved toward the trailing side).
    int offset() const { return offset_; }

    QWidget* panel() const { return panel_; }
    QPushButton* deleteAction() const { return delete_; }
    QPushButton* readAction() const { return read_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* contentLabel() const { return content_; }
    QLabel* timeLabel() const { return time_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void tapped();
    void deletePressed();
    void readPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int target(Side side) const;
    void moveTo(int offset);
    void place();

    QWidget* panel_;
    connection_widgets::Picture* picture_;
    QLabel* title_;
    QLabel* content_;
    QLabel* time_;
    QPushButton* delete_;
    QPushButton* read_;
    QVariantAnimation* slide_;
    Side side_ = Side::none;
    int offset_ = 0;
    // A press on the panel: where it began, the offset then, and whether it became a drag.
    int pressX_ = 0;
    int pressOffset_ = 0;
    bool pressed_ = false;
    bool dragged_ = false;
};
