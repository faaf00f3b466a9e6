#pragma once
#include <QFrame>
#include <memory>
#include <vector>

class QHBoxLayout;
class QLabel;
class QTimer;

enum : int { sbrText = 0, sbrCaps = 1, sbrNum = 2, sbrIns = 3, sbrScrl = 4, sbrTime = 5, sbrDate = 6 };
enum : int { sbrNoAutoSize = 0, sbrSpring = 1, sbrContents = 2 };
enum : int { sbrLeft = 0, sbrCenter = 1, sbrRight = 2 };

class StatusBar;

// One panel of a StatusBar. A date panel shows today ("yyyy-MM-dd"), a
// time panel the time ("HH:mm"), kept current.
class StatusPanel {
public:
    QString Text() const;
    void setText(const QString &t);
    int Style() const { return style_; }
    void setStyle(int s);
    int Width() const;  // twips
    void setWidth(int twips);
    int AutoSize() const { return autoSize_; }
    void setAutoSize(int a);
    int Alignment() const { return alignment_; }
    void setAlignment(int a);
    QString Key;
    QString Tag;
    QLabel *label() const { return label_; }

private:
    friend class StatusBar;
    StatusPanel(StatusBar *bar, QLabel *label) : bar_(bar), label_(label) {}
    void refresh();
    StatusBar *bar_;
    QLabel *label_;
    int style_ = sbrText, autoSize_ = sbrNoAutoSize, alignment_ = sbrLeft;
};

// The status bar along a window's bottom edge with its panels, counted
// from 1. Panels(i) beyond the last adds text panels up to i. It keeps to
// the bottom edge of its parent, across its whole width, as the parent's
// size changes.
class StatusBar : public QFrame {
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);
    ~StatusBar() override;

    StatusPanel *Panels(int i);
    int PanelCount() const { return int(panels_.size()); }
    StatusPanel *AddPanel(const QString &text = {}, int style = sbrText, int widthTw = 1440, int autoSize = sbrNoAutoSize);
    void ClearPanels();
    // Text shown across the whole bar instead of the panels while Style is simple (1).
    int Style() const { return simple_ ? 1 : 0; }
    void setStyle(int s);
    QString SimpleText() const;
    void setSimpleText(const QString &t);

signals:
    void PanelClick(StatusPanel *panel);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    friend class StatusPanel;
    void dock();
    void relayout();
    QHBoxLayout *layout_;
    QLabel *simpleLabel_;
    QTimer *clock_;
    bool simple_ = false;
    std::vector<std::unique_ptr<StatusPanel>> panels_;
};
