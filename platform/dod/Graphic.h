#pragma once

#include <QFrame>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <memory>

class QPainter;
class QToolButton;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotGrid;
class GraphicSeries;
namespace Ui {
class Graphic;
}

// Graph of a few curves whose points arrive at the right: history trimming, a view that follows the newest
// points, a legend, operator buttons, axis-bound inputs and a status line. Drawing, panning and wheel zoom
// are Qwt's. Points are kept until cleared, trimmed by the history or dropped past maxPointsPerCurve;
// nothing is drawn until a redraw is asked for.
class Graphic : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int graphicsCount READ graphicsCount WRITE setGraphicsCount)
    Q_PROPERTY(double historySize READ historySize WRITE setHistorySize)
    Q_PROPERTY(double maxVisibleTime READ maxVisibleTime WRITE setMaxVisibleTime)
    Q_PROPERTY(bool legendVisible READ isLegendVisible WRITE setLegendVisible)
    Q_PROPERTY(bool statusVisible READ isStatusVisible WRITE setStatusVisible)
    Q_PROPERTY(bool borderInputsVisible READ isBorderInputsVisible WRITE setBorderInputsVisible)
    Q_PROPERTY(Buttons buttons READ buttons WRITE setButtons)
    Q_PROPERTY(bool immediateUpdate READ isImmediateUpdate WRITE setImmediateUpdate)
    Q_PROPERTY(bool paused READ isPaused WRITE setPaused)

public:
    enum Button : int {
        NoButtons = 0x0,
        Autofit = 0x1, // fit the view to the points and follow the newest again
        Clear = 0x2,
        Pause = 0x4, // hold the picture while points keep arriving
        Grid = 0x200,
        Legend = 0x2000,
        AllButtons = Autofit | Clear | Pause | Grid | Legend
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    Q_FLAG(Buttons)
    enum CurveStyle : int { Dots = 0, Lines = 1, Steps = 2 };
    Q_ENUM(CurveStyle)

    static constexpr int maxGraphics = 1024;
    // Whatever the history, a curve keeps at most this many points (1.6 MB of them), and an eighth more while the
    // oldest wait to go: past that the oldest are dropped, by the order they came in, down to this many.
    static constexpr int maxPointsPerCurve = 100000;

    explicit Graphic(QWidget* parent = nullptr);
    ~Graphic() override;

    int graphicsCount() const { return curves.size(); }
    // New curves get the names "y1", "y2", ... and the next colours; removed ones take their points along.
    // At most maxGraphics curves.
    void setGraphicsCount(int count, bool update = true);
    QString graphicName(int index) const;
    // The text the legend shows for the curve.
    void setGraphicName(const QString& name, int index);
    QColor graphicColor(int index) const;
    // The points of the curve that history trimming left, oldest first.
    QVector<QPointF> graphicData(int index) const;

    // How far back in x from the largest x of a curve its points are kept; 0 or less keeps them all, up to
    // maxPointsPerCurve.
    double historySize() const { return m_historySize; }
    void setHistorySize(double size);
    // Width in x of the view that follows the newest point; 0 or less shows every point.
    double maxVisibleTime() const { return m_maxVisibleTime; }
    void setMaxVisibleTime(double time);

    bool isLegendVisible() const { return m_legendVisible; }
    void setLegendVisible(bool visible);
    bool isStatusVisible() const { return m_statusVisible; }
    void setStatusVisible(bool visible);
    bool isBorderInputsVisible() const { return m_borderInputsVisible; }
    void setBorderInputsVisible(bool visible);
    Buttons buttons() const { return m_buttons; }
    void setButtons(Buttons buttons);

    // On (the default), setters that change the picture redraw at once; off, only update() and a redrawing
    // addPoint do.
    bool isImmediateUpdate() const { return m_immediateUpdate; }
    void setImmediateUpdate(bool on) { m_immediateUpdate = on; }
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);
    // True while the view is fitted to the points; the operator's panning, zooming or bounds end it.
    bool isAutofit() const { return m_autofit; }

    // Drawing options that take effect at the next update().
    int curveStyle() const { return m_curveStyle; }
    void setCurveStyle(int style) { m_curveStyle = style; }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }

    // The rectangle in plot coordinates that the axes show.
    QRectF visualRect() const;
    // Shows the rectangle and stops fitting the view to the points.
    void setVisualRect(const QRectF& rect);
    // The drawing area, where graphicPaintEvent's painter draws.
    QWidget* canvas() const;
    QwtPlot* plot() const;

    QSize sizeHint() const override;
    // update(bool) hides QWidget's repaint requests otherwise.
    using QWidget::update;

public slots:
    // Appends a point to the curve; a curve index out of range or a point that is not finite is ignored.
    // With redraw, the view is fitted and drawn at once.
    void addPoint(const QPointF& point, int graphic = 0, bool redraw = true);
    void clear();
    // The rectangle that shows the points: on each axis whose two bounds are equal (such as 0 and 0), the
    // points' extent (in x the last maxVisibleTime only), else the bounds. Applied to the axes while the view
    // is fitted and not paused; drawn at the next update. It is always finite and at most 1e308 wide, so that
    // the axes can be divided: a wider extent (values beyond +-5e307) is narrowed about its middle.
    QRectF findGraphicsRect(double startX = 0.0, double endX = 0.0, double startY = 0.0, double endY = 0.0);
    // Draws the points given so far; while paused only a forced update draws.
    void update(bool force);
    // Rebuilds the legend from the curve names; with redraw, draws at once.
    void updateLegend(bool redraw = true);
    // Fits the view to the points again and follows the newest.
    void autofit();

signals:
    // Emitted while the drawing area paints, after the curves, with its painter in the area's coordinates.
    void graphicPaintEvent(QPainter* painter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QList<QToolButton*> operatorButtons() const;
    // Sizes the buttons and bound inputs for a finger, from the font and the display's scale.
    void sizeForTouch();
    void applyRect(const QRectF& rect);
    void showBoundsInInputs();
    void boundsEdited();
    // Panning and zooming have moved the axes and drawn.
    void viewMovedByOperator();
    void refreshStatus();
    void redrawIfImmediate();

    struct Curve {
        QwtPlotCurve* curve;
        GraphicSeries* series; // owned by the curve
    };

    std::unique_ptr<Ui::Graphic> ui;
    QList<Curve> curves;
    QwtPlotGrid* grid;
    double m_historySize = 0.0;
    double m_maxVisibleTime = 0.0;
    bool m_legendVisible = false;
    bool m_statusVisible = true;
    bool m_borderInputsVisible = true;
    Buttons m_buttons = AllButtons;
    bool m_immediateUpdate = true;
    bool m_paused = false;
    bool m_autofit = true;
    int m_curveStyle = Lines;
    double m_lineWidth = 1.0;
    QString cursorText;
    QRectF shownRect;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Graphic::Buttons)
