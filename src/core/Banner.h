#pragma once
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <vector>

// The banner across the top of the main window and the about window: a
// bitmap of 1028 x 54 pixels whose left part is fixed, whose strip from
// 8850 to 9150 twips may be repeated and whose part from 8850 twips onward
// makes the right end.
namespace core::banner {

constexpr int kWidthPx = 1028;
constexpr int kHeightPx = 54;
constexpr int kHeightTw = 810;
constexpr int kStripLeftTw = 8850;
constexpr int kStripWidthTw = 300;
constexpr int kEndWidthTw = 4000;

// The banner bitmap (drawn once).
const QPixmap &bitmap();

// One copy from the bitmap onto the banner, both rectangles in twips.
struct Copy {
    QRect source;
    QRect target;
    bool operator==(const Copy &) const = default;
};

// What is drawn over the bitmap (itself at its natural size from the left
// edge) on a banner `widthTw` wide and `heightTw` high: the repeated strips
// in order, then the right end piece last.
std::vector<Copy> stretchCopies(int widthTw, int heightTw);

}  // namespace core::banner

// A picture box showing the banner stretched to its width.
class BannerBox : public QWidget {
public:
    explicit BannerBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *e) override;
};
