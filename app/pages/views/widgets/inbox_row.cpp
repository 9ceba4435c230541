/*
 * Builds an inbox row whose panel lies over two action buttons and slides sideways to uncover one.
 * The panel's mouse and key events arrive in eventFilter: a drag moves the panel directly, while
 * its release and the arrow keys go through open, which sets side_, enables the matching action
 * and starts the slide, whose steps reach moveTo. side_ is the state aimed for and offset_ is
 * where the panel is now, so they can differ during a drag or a slide. The row has no layout of
 * its own: place sets the geometry and the size methods ask the panel's layout.
 */
#include "app/pages/views/widgets/inbox_row.h"

#include "app/pages/views/widgets/picture.h"
#include "app/pages/views/widgets/widget_style.h"
#include "app/theme/fixed_colours.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {
constexpr int kDragStart = 6;  // pixels a press moves before it is a drag
constexpr int kSlideMs = 120;

QLabel* plainLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);  // service texts are data, never markup
    label->setText(text);
    // A press on a text falls through to the panel, where the event filter sees it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QPushButton* action(const QString& name, const QColor& fill, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setAutoDefault(true);  // Enter presses it, as Space does
    button->setEnabled(false);     // covered until its side is uncovered
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; }"
                       " QPushButton:focus { border: 2px solid white; }")
            .arg(fill.name()));
    return button;
}
}  // namespace

// Members are built in the order the class declares them, so panel_ exists before the picture and
// the labels that take it as their parent.
InboxRow::InboxRow(const Inbox& row, QWidget* parent)
    : QWidget(parent),
      row(row),
      panel_(new QWidget(this)),
      picture_(new connection_widgets::Picture(panel_)),
      title_(plainLabel(row.title, QStringLiteral("inboxTitle"), panel_)),
      content_(plainLabel(row.content, QStringLiteral("inboxContent"), panel_)),
      time_(plainLabel(row.time, QStringLiteral("inboxTime"), panel_)),
      delete_(action(QStringLiteral("deleteAction"), fixed_colours::kInboxAmber, this)),
      read_(action(QStringLiteral("readAction"), fixed_colours::kVoucherOrange, this)),
      slide_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("inboxRow"));
    // The buttons are made after the panel, and a later sibling is stacked on top, so without this
    // they would cover it.
    panel_->raise();  // over the actions it covers
    panel_->setObjectName(QStringLiteral("inboxRowPanel"));
    panel_->setAttribute(Qt::WA_StyledBackground);
    // The panel takes the focus, not the row itself, so that key presses reach the event filter
    // installed on it.
    panel_->setFocusPolicy(Qt::StrongFocus);
    panel_->setCursor(Qt::PointingHandCursor);
    panel_->installEventFilter(this);
    panel_->setAccessibleName(row.title);
    content_->setWordWrap(true);
    picture_->setAsset(row.icon.isEmpty() ? QStringLiteral("assets/icon.webp") : row.icon);
    picture_->setFixedSize(36, 36);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(content_);
    texts->addWidget(time_);
    auto* line = new QHBoxLayout(panel_);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    line->addWidget(picture_, 0, Qt::AlignTop);
    line->addLayout(texts, 1);

    slide_->setDuration(kSlideMs);
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { moveTo(value.toInt()); });
    // Pressing an action closes the row again.
    connect(delete_, &QPushButton::clicked, this, [this] {
        // Closing comes before the signal, so a listener already finds openSide() at none and the
        // focus back on the panel.
        open(Side::none);
        emit deletePressed();
    });
    connect(read_, &QPushButton::clicked, this, [this] {
        open(Side::none);
        emit readPressed();
    });
}

void InboxRow::set(const Look& look) {
    // Without the focus the border is as wide but in the background's colour, so gaining the focus
    // moves none of the content.
    panel_->setStyleSheet(QStringLiteral("#inboxRowPanel { background: %1; border: 2px solid %1; }"
                                         " #inboxRowPanel:focus { border: 2px solid %2; }")
                              .arg(look.background.name(), look.focus.name()));
    connection_widgets::setTextColour(title_, look.title);
    connection_widgets::setTextColour(content_, look.hint);
    connection_widgets::setTextColour(time_, look.hint);
    QFont bold = look.titleFont;
    bold.setWeight(QFont::Bold);
    connection_widgets::setFontOnce(title_, bold);
    connection_widgets::setFontOnce(content_, look.hintFont);
    connection_widgets::setFontOnce(time_, look.hintFont);
    delete_->setText(look.deleteText);
    read_->setText(look.readText);
    // The new fonts can change the height the texts need, so the parent layout has to ask again.
    updateGeometry();
}

// The panel offset at which a side is fully uncovered: in a row 400 wide, 200 for leading, -200
// for trailing and 0 for closed.
int InboxRow::target(Side side) const {
    const int half = width() / 2;
    return side == Side::leading ? half : side == Side::trailing ? -half : 0;
}

// side_ and the enabled action change at once; offset_ follows over the length of the slide.
void InboxRow::open(Side side) {
    side_ = side;
    // An action that is covered again hands the focus back to the row, not to the next row.
    if ((delete_->hasFocus() && side != Side::leading) ||
        (read_->hasFocus() && side != Side::trailing)) {
        // This has to precede the setEnabled calls: Qt moves the focus on by itself when a focused
        // button is disabled.
        panel_->setFocus(Qt::OtherFocusReason);
    }
    // Tab skips disabled buttons, so the focus cannot land on an action that stays covered.
    delete_->setEnabled(side == Side::leading);
    read_->setEnabled(side == Side::trailing);
    slide_->stop();
    // Starting from the present offset lets a released drag or a slide reversed halfway go on
    // without a jump.
    slide_->setStartValue(offset_);
    slide_->setEndValue(target(side));
    slide_->start();
}

void InboxRow::moveTo(int offset) {
    offset_ = offset;
    panel_->move(offset_, 0);
}

void InboxRow::place() {
    // In an odd width the middle pixel belongs to neither action: 401 gives two buttons of 200,
    // with the second starting at 201.
    const int half = width() / 2;
    delete_->setGeometry(0, 0, half, height());
    read_->setGeometry(width() - half, 0, half, height());
    panel_->setGeometry(offset_, 0, width(), height());
}

void InboxRow::resizeEvent(QResizeEvent*) {
    // A settled panel is put at the offset for the new width; while a slide runs, its next step
    // sets the offset.
    if (slide_->state() != QAbstractAnimation::Running) {
        offset_ = target(side_);
    }
    place();
}

QSize InboxRow::sizeHint() const {
    return panel_->layout()->sizeHint();
}

QSize InboxRow::minimumSizeHint() const {
    return panel_->layout()->minimumSize();
}

// The panel is as wide as the row, so the row's width can be passed to its layout unchanged.
int InboxRow::heightForWidth(int width) const {
    return panel_->layout()->heightForWidth(width);
}

bool InboxRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != panel_) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                pressed_ = true;
                dragged_ = false;
                // Global coordinates are needed because the panel moves under the pointer, which
                // would shift a position measured within it.
                pressX_ = int(mouse->globalPosition().x());
                pressOffset_ = offset_;
                slide_->stop();
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!pressed_) {
                return false;
            }
            const int dx = int(mouse->globalPosition().x()) - pressX_;
            // Once set, dragged_ stays set until the next press: moving 8 pixels out and back
            // again ends as a drag, not as a tap.
            if (std::abs(dx) >= kDragStart) {
                dragged_ = true;
            }
            if (dragged_) {
                const int half = width() / 2;
                // The move counts from the offset at the press, so an open row can be dragged
                // back, and neither side opens beyond its action.
                moveTo(std::clamp(pressOffset_ + dx, -half, half));
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!pressed_ || mouse->button() != Qt::LeftButton) {
                return false;
            }
            pressed_ = false;
            if (dragged_) {
                // Past a quarter of the row the side opens; short of it the row closes.
                const int quarter = width() / 4;
                // In a row 400 wide the limit is 100: a closed row dragged by 90 springs back, and
                // one open at 200 dragged back by 90 stays open at 110.
                open(offset_ >= quarter    ? Side::leading
                     : offset_ <= -quarter ? Side::trailing
                                           : Side::none);
            } else if (side_ != Side::none) {
                open(Side::none);  // a tap on an open row closes it
            } else if (panel_->rect().contains(mouse->position().toPoint())) {
                // A press that is released outside the panel, such as above or below it, is no
                // tap.
                emit tapped();
            }
            return true;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            switch (key->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Space:
                    emit tapped();
                    return true;
                case Qt::Key_Right:
                case Qt::Key_Left: {
                    // The arrow points where the panel goes; from the other side it first closes.
                    const bool towardTrailing = (key->key() == Qt::Key_Right) != rtl;
                    const Side from = towardTrailing ? Side::trailing : Side::leading;
                    const Side to = towardTrailing ? Side::leading : Side::trailing;
                    // Left to right, the Right key closes a row open at trailing and otherwise
                    // opens leading, so crossing over takes two presses.
                    open(side_ == from ? Side::none : to);
                    // The focus can move only after open has enabled the button; when the row
                    // closed instead, open has dealt with the focus.
                    if (side_ != Side::none) {
                        (side_ == Side::leading ? delete_ : read_)->setFocus(Qt::TabFocusReason);
                    }
                    return true;
                }
                case Qt::Key_Escape:
                    // Only an open row uses up Escape; a closed one lets it through to the panel.
                    if (side_ != Side::none) {
                        open(Side::none);
                        return true;
                    }
                    return false;
                default:
                    return false;
            }
        }
        default:
            return false;
    }
}
