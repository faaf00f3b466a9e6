/*
 * Lays out panels, each a StatusPanel steering one QLabel, in a row that stays docked to the
 * parent's lower edge. A one-second timer refreshes the date and time panels, and an event filter
 * on the parent docks the bar again on resize. The bar owns the labels as child widgets and the
 * StatusPanel objects through panels_; simple mode hides the panel labels and shows simpleLabel_
 * instead.
 */
#include "platform/ui/controls/StatusBar.h"

#include "platform/ui/forms/Form.h"
#include "platform/util/Dates.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

QString StatusPanel::Text() const { return label_->text(); }
void StatusPanel::setText(const QString &t) { label_->setText(t); }
void StatusPanel::setStyle(int s) {
    style_ = s;
    refresh();
}
int StatusPanel::Width() const { return toTwips(label_->width()); }
void StatusPanel::setWidth(int twips) {
    // Equal minimum and maximum pin a panel without auto size; other panels may grow beyond this
    // minimum.
    label_->setMinimumWidth(tw(twips));
    if (autoSize_ == sbrNoAutoSize)
        label_->setMaximumWidth(tw(twips));
}
void StatusPanel::setAutoSize(int a) {
    autoSize_ = a;
    label_->setMaximumWidth(a == sbrNoAutoSize ? label_->minimumWidth() : QWIDGETSIZE_MAX);
    bar_->relayout();
}
void StatusPanel::setAlignment(int a) {
    alignment_ = a;
    label_->setAlignment((a == sbrCenter ? Qt::AlignHCenter : a == sbrRight ? Qt::AlignRight : Qt::AlignLeft) |
                         Qt::AlignVCenter);
}
// Date and time panels lose any text given by setText at the next tick.
void StatusPanel::refresh() {
    const QDateTime now = QDateTime::currentDateTime();
    if (style_ == sbrDate)
        label_->setText(dates::show(now.date()));
    else if (style_ == sbrTime)
        label_->setText(now.time().toString(QStringLiteral("HH:mm")));
}

StatusBar::StatusBar(QWidget *parent) : QFrame(parent) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(1, 1, 1, 1);
    layout_->setSpacing(2);
    simpleLabel_ = new QLabel(this);
    simpleLabel_->hide();
    layout_->addWidget(simpleLabel_, 1);
    // The height must be fixed before dock, which computes the top edge from it.
    setFixedHeight(tw(285));
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, [this] {
        for (auto &p : panels_)
            p->refresh();
    });
    clock_->start();
    if (parent) {
        parent->installEventFilter(this);
        dock();
    }
}

StatusBar::~StatusBar() = default;

void StatusBar::dock() {
    if (QWidget *p = parentWidget())
        setGeometry(0, p->height() - height(), p->width(), height());
}

bool StatusBar::eventFilter(QObject *watched, QEvent *e) {
    if (watched == parentWidget() && e->type() == QEvent::Resize)
        dock();
    return QFrame::eventFilter(watched, e);
}

StatusPanel *StatusBar::AddPanel(const QString &text, int style, int widthTw, int autoSize) {
    auto *label = new QLabel(text, this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setVisible(!simple_);
    layout_->addWidget(label);
    // Holding panels by pointer keeps a returned StatusPanel valid while the vector grows, until
    // ClearPanels.
    panels_.push_back(std::unique_ptr<StatusPanel>(new StatusPanel(this, label)));
    StatusPanel *p = panels_.back().get();
    // The width comes first because setAutoSize derives the maximum from it; setStyle, last,
    // overwrites the text of a date or time panel at once.
    p->setWidth(widthTw);
    p->setAutoSize(autoSize);
    p->setStyle(style);
    return p;
}

StatusPanel *StatusBar::Panels(int i) {
    if (i < 1)
        return nullptr;
    while (PanelCount() < i)
        AddPanel();
    return panels_[size_t(i - 1)].get();
}

void StatusBar::ClearPanels() {
    // StatusPanel does not delete its label, so this must happen while label_ is still reachable.
    for (auto &p : panels_)
        delete p->label_;
    panels_.clear();
}

void StatusBar::relayout() {
    for (auto &p : panels_)
        layout_->setStretchFactor(p->label_, p->autoSize_ == sbrSpring ? 1 : 0);
}

void StatusBar::setStyle(int s) {
    simple_ = s == 1;
    simpleLabel_->setVisible(simple_);
    for (auto &p : panels_)
        p->label_->setVisible(!simple_);
}

QString StatusBar::SimpleText() const { return simpleLabel_->text(); }
void StatusBar::setSimpleText(const QString &t) { simpleLabel_->setText(t); }

void StatusBar::mouseReleaseEvent(QMouseEvent *e) {
    QFrame::mouseReleaseEvent(e);
    // QLabel lets mouse events it does not use pass to its parent, so the bar finds the panel by
    // position.
    for (auto &p : panels_)
        if (p->label_->geometry().contains(e->position().toPoint()))
            emit PanelClick(p.get());
}
