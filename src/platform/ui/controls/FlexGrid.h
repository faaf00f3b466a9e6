#pragma once
#include "platform/ui/controls/OleColor.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <functional>
#include <vector>

// Alignment codes of grid cells and columns.
enum : int {
    flexAlignLeftTop = 0, flexAlignLeftCenter = 1, flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3, flexAlignCenterCenter = 4, flexAlignCenterBottom = 5,
    flexAlignRightTop = 6, flexAlignRightCenter = 7, flexAlignRightBottom = 8,
    flexAlignGeneral = 9,  // text left, numbers right, centred vertically
};
enum : int { flexMergeNever = 0, flexMergeFree = 1, flexMergeRestrictRows = 2,
             flexMergeRestrictColumns = 3, flexMergeRestrictAll = 4 };
enum : int { flexSelectionFree = 0, flexSelectionByRow = 1, flexSelectionByColumn = 2 };
enum : int { flexFillSingle = 0, flexFillRepeat = 1 };
enum : int { flexGridNone = 0, flexGridFlat = 1, flexGridInset = 2, flexGridRaised = 3 };
enum : int { flexResizeNone = 0, flexResizeColumns = 1, flexResizeRows = 2, flexResizeBoth = 3 };
enum : int { flexScrollBarNone = 0, flexScrollBarHorizontal = 1, flexScrollBarVertical = 2,
             flexScrollBarBoth = 3 };

// The result grid. Rows and columns are counted from 0 with the fixed ones
// (the heading rows at the top and heading columns at the left, which stay
// in view when the body scrolls). Sizes and positions are in twips.
//
// Cells hold one text each; colours, bold and alignment are stored only for
// the cells that have them, so that a grid of many thousands of rows stays
// small and quick to fill. While Redraw is false nothing is repainted; setting
// it back to true repaints once.
//
// Out-of-range row or column indices are ignored by setters (with a warning)
// and give an empty text or 0 from getters: a slip in a window never brings
// the program down.
//
// Selection: Row/Col is the current cell, RowSel/ColSel the other corner of
// the selection. Setting Row collapses RowSel onto it, setting Col collapses
// ColSel. With SelectionMode by row, a click makes Col the first non-fixed
// column and ColSel the last column (MouseCol tells the clicked column).
class FlexGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);
    ~FlexGrid() override;

    // Shape
    int Rows() const { return int(rows_.size()); }
    void setRows(int n);
    int Cols() const { return int(cols_.size()); }
    void setCols(int n);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int n);

    // Texts
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // The current cell's text; setting it fills the selection when FillStyle
    // is flexFillRepeat.
    QString Text() const { return TextMatrix(row_, col_); }
    void setText(const QString &text);
    // Cell i counted row by row (i = row * Cols + col).
    QString TextArray(int index) const;
    // What a cell shows: its text, or, when a number is wider than its
    // cell, the overflow mark "#" repeated across the cell (as spreadsheets
    // do) so that no digit is ever lost silently; resting the mouse on such
    // a cell shows the number whole. Other texts are cut at the cell's edge.
    QString ShownText(int row, int col) const;
    static QString overflowMark(int widthPx, const QFontMetrics &fm);
    void setTextArray(int index, const QString &text);
    // Headings, alignments and column widths in one text: "|" separates the
    // columns, a leading "<", "^" or ">" aligns the column left, centre or
    // right, the text (blanks included) goes into row 0 and sets the column's
    // width; after ";" come the row headings for column 0.
    QString FormatString() const { return formatString_; }
    void setFormatString(const QString &format);
    // Adds a row with tab-separated texts from column 0 on; at index, or at the
    // end when index is -1.
    void AddItem(const QString &item, int index = -1);
    // Removes a non-fixed row (the last one too, leaving only the fixed rows).
    void RemoveItem(int index);
    // Empties every cell and drops every cell format; the shape stays.
    void Clear();

    // Rows filled when first needed, for lists of thousands: rows
    // firstRow..lastRow are left empty, and `fill(first, last)` is called for
    // a run of them the first time anything of a row is asked for (painting,
    // TextMatrix, formats, RowData, printing and export, which read every
    // cell), with the rows' indices at that time. The window keeps the values
    // its rows show, in the grid's order, and fill sets the rows' texts and
    // formats (and widens columns) through the usual setters, so that opening
    // a list makes the texts only of the rows painted. Row heights are not
    // the filler's. A new call first fills, through the last filler, the rows
    // it left waiting.
    using RowFiller = std::function<void(int firstRow, int lastRow)>;
    void fillRowsOnDemand(int firstRow, int lastRow, RowFiller fill);
    // Rows handed to the filler so far (tests count what a window made).
    int rowsFilledOnDemand() const { return rowsFilledOnDemand_; }

    // Current cell and selection
    int Row() const { return row_; }
    void setRow(int r);
    int Col() const { return col_; }
    void setCol(int c);
    int RowSel() const { return rowSel_; }
    void setRowSel(int r);
    int ColSel() const { return colSel_; }
    void setColSel(int c);
    int SelectionMode() const { return selectionMode_; }
    void setSelectionMode(int mode) { selectionMode_ = mode; repaintAll(); }
    int FillStyle() const { return fillStyle_; }
    void setFillStyle(int style) { fillStyle_ = style; }
    // Whether the selection is shown in the selection colours (0 never,
    // 1 always, 2 only with the focus).
    int HighLight() const { return highLight_; }
    void setHighLight(int h) { highLight_ = h; repaintAll(); }
    // Cells under the mouse pointer (last mouse event); -1 outside the cells.
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }

    // Scrolling: the first body row and column shown after the fixed ones.
    int TopRow() const { return topRow_; }
    void setTopRow(int r);
    int LeftCol() const { return leftCol_; }
    void setLeftCol(int c);
    bool RowIsVisible(int r) const;
    bool ColIsVisible(int c) const;
    int ScrollBars() const { return scrollBars_; }
    void setScrollBars(int s);

    // Sizes in twips. Width 0 hides a column, height 0 a row; -1 gives the
    // default back. Index -1 sets every column (row).
    int ColWidth(int c) const;
    void setColWidth(int c, int twips);
    int RowHeight(int r) const;
    void setRowHeight(int r, int twips);
    int RowPos(int r) const;  // top of row r in the grid, as shown now
    int ColPos(int c) const;

    // Alignment of the body cells (ColAlignment) and of the fixed cells
    // (FixedAlignment) of a column; flexAlignGeneral unless set. Index -1
    // sets every column.
    int ColAlignment(int c) const;
    void setColAlignment(int c, int alignment);
    int FixedAlignment(int c) const;
    void setFixedAlignment(int c, int alignment);
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool on) { wordWrap_ = on; repaintAll(); }

    // Format of the current cell; setting applies to the selection when
    // FillStyle is flexFillRepeat. A getter gives 0 / false / -1 for a cell
    // that has no format of its own.
    OleColorValue CellBackColor() const;
    void setCellBackColor(OleColorValue c);
    OleColorValue CellForeColor() const;
    void setCellForeColor(OleColorValue c);
    bool CellFontBold() const;
    void setCellFontBold(bool on);
    int CellAlignment() const;
    void setCellAlignment(int alignment);
    // A picture drawn centred in the cell (a lock or leader mark); a null
    // pixmap takes it away.
    QPixmap CellPicture() const;
    void setCellPicture(const QPixmap &picture);

    // For filling many rows: these set the formats above on cells named by
    // their indices, without moving the current cell or the selection and
    // without cell events. Out-of-range parts of a range are left out.
    void setRangeBackColor(int row1, int col1, int row2, int col2, OleColorValue c);
    void setRangeForeColor(int row1, int col1, int row2, int col2, OleColorValue c);
    void setRangeFontBold(int row1, int col1, int row2, int col2, bool on);
    // With an alignment (not -1), the cell takes it as CellAlignment sets it.
    void setCellPictureAt(int row, int col, const QPixmap &picture, int alignment = -1);

    // The width in pixels of the widest text of a column, fixed rows
    // included, as `font` draws it (0 for an empty column); each distinct
    // width measured once, not every cell (WidestText).
    int widestTextPx(int col, const QFont &font) const;
    // Position and size of the current cell in twips from the grid's
    // top-left corner, to lay an editor over it.
    int CellLeft() const;
    int CellTop() const;
    int CellWidth() const;
    int CellHeight() const;

    // Merging of adjacent cells with equal (non-empty) texts.
    int MergeCells() const { return mergeCells_; }
    void setMergeCells(int mode) { mergeCells_ = mode; repaintAll(); }
    bool MergeRow(int r) const;
    void setMergeRow(int r, bool on);
    bool MergeCol(int c) const;
    void setMergeCol(int c, bool on);

    // A number kept with each row and column for the window's own use.
    qint64 RowData(int r) const;
    void setRowData(int r, qint64 v);
    qint64 ColData(int c) const;
    void setColData(int c, qint64 v);

    // Colours
    OleColorValue BackColor() const { return backColor_; }
    void setBackColor(OleColorValue c) { backColor_ = c; repaintAll(); }
    OleColorValue ForeColor() const { return foreColor_; }
    void setForeColor(OleColorValue c) { foreColor_ = c; repaintAll(); }
    OleColorValue BackColorFixed() const { return backColorFixed_; }
    void setBackColorFixed(OleColorValue c) { backColorFixed_ = c; repaintAll(); }
    OleColorValue ForeColorFixed() const { return foreColorFixed_; }
    void setForeColorFixed(OleColorValue c) { foreColorFixed_ = c; repaintAll(); }
    OleColorValue BackColorSel() const { return backColorSel_; }
    void setBackColorSel(OleColorValue c) { backColorSel_ = c; repaintAll(); }
    OleColorValue ForeColorSel() const { return foreColorSel_; }
    void setForeColorSel(OleColorValue c) { foreColorSel_ = c; repaintAll(); }
    OleColorValue BackColorBkg() const { return backColorBkg_; }
    void setBackColorBkg(OleColorValue c) { backColorBkg_ = c; repaintAll(); }
    OleColorValue GridColor() const { return gridColor_; }
    void setGridColor(OleColorValue c) { gridColor_ = c; repaintAll(); }
    OleColorValue GridColorFixed() const { return gridColorFixed_; }
    void setGridColorFixed(OleColorValue c) { gridColorFixed_ = c; repaintAll(); }
    int GridLines() const { return gridLines_; }
    void setGridLines(int g) { gridLines_ = g; repaintAll(); }
    int GridLinesFixed() const { return gridLinesFixed_; }
    void setGridLinesFixed(int g) { gridLinesFixed_ = g; repaintAll(); }

    int AllowUserResizing() const { return allowResizing_; }
    void setAllowUserResizing(int mode) { allowResizing_ = mode; }
    bool Redraw() const { return redraw_; }
    void setRedraw(bool on);
    bool Enabled() const { return isEnabled(); }

    // Number of full repaints asked for so far (tests check that filling with
    // Redraw off asks for none).
    int fullRepaintCount() const { return fullRepaints_; }

    // Holds Redraw off while a window fills the grid and gives it back when
    // it goes (one repaint), also when the filling fails half-way.
    class RedrawOff {
    public:
        explicit RedrawOff(FlexGrid *grid) : grid_(grid), was_(grid->Redraw()) { grid->setRedraw(false); }
        ~RedrawOff() { grid_->setRedraw(was_); }
        RedrawOff(const RedrawOff &) = delete;
        RedrawOff &operator=(const RedrawOff &) = delete;

    private:
        FlexGrid *grid_;
        bool was_;
    };

signals:
    void Click();
    void DblClick();
    void KeyPress(int &keyAscii);
    void KeyDown(int &keyCode, int shift);
    void KeyUp(int &keyCode, int shift);
    void EnterCell();
    void LeaveCell();
    void RowColChange();
    void SelChange();
    void Scroll();
    // x and y in twips from the grid's top-left corner.
    void MouseDown(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void GotFocus();
    void LostFocus();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *e) override;

private:
    struct CellFormat {
        OleColorValue back = 0, fore = 0;
        bool hasBack = false, hasFore = false;
        signed char bold = -1;       // -1 not set
        signed char alignment = -1;  // -1 not set
        QPixmap picture;
    };
    // The formats of a row's cells, sorted by column; empty for most rows.
    // One small block per formatted row, so that painting thousands of rows
    // allocates little.
    using RowFormats = std::vector<std::pair<int, CellFormat>>;
    struct RowData_ {
        std::vector<QString> cells;
        RowFormats formats;
        int heightTw = -1;
        bool merge = false;
        bool waiting = false;  // its cells wait for the row filler
        qint64 data = 0;
    };
    struct ColData_ {
        int widthTw = -1;
        int alignment = flexAlignGeneral;
        int fixedAlignment = flexAlignGeneral;
        bool merge = false;
        qint64 data = 0;
    };
    struct Span {
        int row, col, rows, cols;
    };
    struct Hit {
        int row = -1, col = -1;
        int resizeCol = -1, resizeRow = -1;  // border under the pointer
    };

    // A row's data, filled first when it waits for the row filler.
    const RowData_ &rowAt(int r) const;
    RowData_ &rowForWrite(int r);
    // The waiting rows among first..last handed to the filler, run by run.
    void fillWaiting(int first, int last) const;

    bool validRow(int r) const { return r >= 0 && r < Rows(); }
    bool validCol(int c) const { return c >= 0 && c < Cols(); }
    bool validCell(int r, int c, const char *what) const;
    int defaultRowHeightPx() const;
    int rowHeightPx(int r) const;
    int colWidthPx(int c) const;
    void ensureRowPositions() const;
    void extendRowPositions();
    int rowOffsetPx(int r) const;  // top of row r with every row laid end to end
    int fixedHeightPx() const;
    int fixedWidthPx() const;
    int rowY(int r) const;  // top of row r in the viewport; -1 when scrolled off
    int colX(int c) const;
    int maxTopRow() const;
    int maxLeftCol() const;
    int lastVisibleRow() const;
    Hit hitTest(QPoint p) const;
    QRect cellRect(int r, int c) const;  // viewport pixels; empty when not shown

    bool mergesUp(int r, int c) const;
    bool mergesLeft(int r, int c) const;
    Span spanAt(int r, int c) const;
    void paintCell(QPainter &p, const Span &s, const QRect &rect);
    QFont cellFont(int r, int c) const;
    QString fittedText(const QString &text, int innerWidthPx, const QFont &font) const;
    bool isSelected(int r, int c) const;
    void selectionBounds(int &r1, int &c1, int &r2, int &c2) const;
    template <class F>
    void forEachTarget(F f);
    template <class F>
    void forEachInRange(int row1, int col1, int row2, int col2, F f);
    CellFormat *formatOf(int r, int c);
    const CellFormat *formatOf(int r, int c) const;

    void setCurrent(int r, int c, int rSel, int cSel, bool events = true);
    void clampSelection();
    void moveBy(int dr, int dc, bool extend);
    void copySelection() const;
    void rowsChanged();
    void layoutChanged();
    void repaintAll();
    void repaintCell(int r, int c);
    void updateScrollBars();
    void applyFormatSegment(int c, QString segment);

    std::vector<RowData_> rows_;
    std::vector<ColData_> cols_;
    int fixedRows_ = 1, fixedCols_ = 1;
    int row_ = 1, col_ = 1, rowSel_ = 1, colSel_ = 1;
    int topRow_ = 1, leftCol_ = 1;
    int mouseRow_ = -1, mouseCol_ = -1;
    int selectionMode_ = flexSelectionFree;
    int fillStyle_ = flexFillSingle;
    int highLight_ = 1;
    int mergeCells_ = flexMergeNever;
    int scrollBars_ = flexScrollBarBoth;
    int gridLines_ = flexGridFlat, gridLinesFixed_ = flexGridInset;
    int allowResizing_ = flexResizeNone;
    bool wordWrap_ = false;
    bool redraw_ = true;
    bool layoutDirty_ = false;
    bool layoutQueued_ = false;
    QString formatString_;
    OleColorValue backColor_ = vbWindowBackground, foreColor_ = vbWindowText;
    OleColorValue backColorFixed_ = vbButtonFace, foreColorFixed_ = vbButtonText;
    OleColorValue backColorSel_ = vbHighlight, foreColorSel_ = vbHighlightText;
    OleColorValue backColorBkg_ = vbApplicationWorkspace;
    OleColorValue gridColor_ = RGB(192, 192, 192), gridColorFixed_ = RGB(128, 128, 128);

    mutable std::vector<int> rowPos_;  // prefix sums of row heights in pixels
    mutable bool rowPosDirty_ = true;
    int fullRepaints_ = 0;
    bool settingScroll_ = false;

    RowFiller rowFiller_;
    int rowsFilledOnDemand_ = 0;
    bool fillingRows_ = false;  // the filler's setters ask for no repaint
    bool painting_ = false;

    // Mouse interaction
    bool dragging_ = false;
    int resizingCol_ = -1, resizingRow_ = -1;
    int resizeOrigin_ = 0, resizeStartPx_ = 0;
};
