// The plot of server variables: its variables table, the loading spinner between reset and the last
// graphicDone, and points fed the way the graphics connection feeds them.
#include "DisplayScale.h"
#include "PlotProbe.h"
#include "ShotFile.h"
#include "ShownWidget.h"
#include "ZVKGraphic.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMetaProperty>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using Sample = QPair<quint64, double>;

// What the graphics connection does with one received batch: every point on each (plot, curve) that
// shows the variable, then a refit and a redraw per pair.
void feedBatch(const QList<QPair<ZVKGraphic*, int>>& shownBy, const QList<Sample>& samples)
{
    for (const auto& pair : shownBy) {
        for (const Sample& s : samples)
            pair.first->addPoint(QPointF(double(s.first), s.second), pair.second, false);
        pair.first->findGraphicsRect(0, 0, 0, 0);
        pair.first->update(false);
    }
}

// The curves of the plot that show the variable, as the form loader indexes them.
QList<QPair<ZVKGraphic*, int>> curvesOf(ZVKGraphic* plot, const QString& name)
{
    QList<QPair<ZVKGraphic*, int>> pairs;
    const QStringList names = plot->variableNames();
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i) == name)
            pairs << qMakePair(plot, i);
    return pairs;
}

bool isSpinnerBlue(const QColor& c)
{
    return c.blue() > c.red() + 60 && c.blue() > c.green() + 20;
}

// The paint events a widget receives, and the largest area one of them repaints.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            const QRect r = static_cast<QPaintEvent*>(e)->rect();
            if (r.width() * r.height() > largest.width() * largest.height())
                largest = r.size();
        }
        return false;
    }
    int paints = 0;
    QSize largest;
};

// The drawing area as it is drawn now.
QImage canvasNow(ZVKGraphic& plot)
{
    plot.update(false);
    return plot.canvas()->grab().toImage();
}

} // namespace

class TestZVKGraphic : public QObject {
    Q_OBJECT
private slots:
    void newGraphic();
    void variablesTable_data();
    void variablesTable();
    void variablesProperty();
    void variablesPastTheCurves();
    void resetShowsTheSpinnerUntilEveryVariableIsDone();
    void completion_data();
    void completion();
    void plotWithoutEntriesNeverCompletes();
    void spinnerTurnsInTheUpperRightCorner();
    void spinnerRepaintsOnlyItsOwnArea();
    void buttonsFitAFinger_data();
    void buttonsFitAFinger();
    void pointsFedAsTheGraphicsConnectionFeedsThem();

private:
    // Pixels of the spinner's colour in the square where it turns: an icon of twice the font's height,
    // centred 0.7 of its size in from the drawing area's upper right corner.
    static int spinnerPixels(ZVKGraphic& plot);
};

int TestZVKGraphic::spinnerPixels(ZVKGraphic& plot)
{
    const QImage canvas = canvasNow(plot);
    const QRectF r(QPointF(), QSizeF(preferredIconSize(2.0, &plot)));
    const QPointF centre(canvas.width() / canvas.devicePixelRatio() - 0.7 * r.width(), 0.7 * r.height());
    const QRect square = QRectF(centre - QPointF(r.width() / 2, r.height() / 2), r.size()).toAlignedRect();
    int count = 0;
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            count += isSpinnerBlue(canvas.pixelColor(QPoint(x, y) * canvas.devicePixelRatio()));
    return count;
}

void TestZVKGraphic::newGraphic()
{
    ZVKGraphic plot;
    QCOMPARE(plot.historySize(), -1.0);
    QCOMPARE(plot.curveStyle(), int(Graphic::Lines));
    QCOMPARE(plot.lineWidth(), 1.5);
    QVERIFY(!plot.isBorderInputsVisible());
    QVERIFY(!plot.isStatusVisible());
    QVERIFY(plot.isLegendVisible());
    QCOMPARE(int(plot.buttons()), 0x2207);
    QCOMPARE(plot.graphicsCount(), 0);
    QVERIFY(plot.variables().isEmpty());
    QCOMPARE(plot.sizeHint(), QSize(400, 300));
    QVERIFY(!QImage(":/icons/progress.png").isNull());
    QVERIFY(!spinnerTimerRuns(plot)); // idle until the first reset
}

void TestZVKGraphic::variablesTable_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("readBack");
    QTest::newRow("bare name") << QStringList{"temperature"} << QStringList{"temperature"} << QStringList{"temperature"}
                               << QStringList{"temperature=temperature"};
    QTest::newRow("name and title") << QStringList{"t1=Boiler"} << QStringList{"t1"} << QStringList{"Boiler"}
                                    << QStringList{"t1=Boiler"};
    QTest::newRow("blanks around both") << QStringList{"  t1 =  Boiler "} << QStringList{"t1"} << QStringList{"Boiler"}
                                        << QStringList{"t1=Boiler"};
    QTest::newRow("'=' in first place") << QStringList{"=x"} << QStringList{"=x"} << QStringList{"=x"}
                                        << QStringList{"=x==x"};
    QTest::newRow("bare name untrimmed") << QStringList{" level "} << QStringList{" level "} << QStringList{" level "}
                                         << QStringList{" level = level "};
    QTest::newRow("split at the first '='")
        << QStringList{"a=b=c"} << QStringList{"a"} << QStringList{"b=c"} << QStringList{"a=b=c"};
    QTest::newRow("empty title") << QStringList{"t2="} << QStringList{"t2"} << QStringList{""} << QStringList{"t2="};
    QTest::newRow("bare and titled") << QStringList{"a", "b=B"} << QStringList{"a", "b"} << QStringList{"a", "B"}
                                     << QStringList{"a=a", "b=B"};
    QTest::newRow("duplicate names kept")
        << QStringList{"t=First", "u", "t=Second"} << QStringList{"t", "u", "t"} << QStringList{"First", "u", "Second"}
        << QStringList{"t=First", "u=u", "t=Second"};
}

void TestZVKGraphic::variablesTable()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, names);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, readBack);
    ZVKGraphic plot;
    plot.setVariables({"old1", "old2", "old3", "old4"});
    plot.setVariables(entries);
    QCOMPARE(plot.graphicsCount(), entries.size());
    QCOMPARE(plot.variableNames(), names);
    QStringList legend;
    for (int i = 0; i < plot.graphicsCount(); ++i)
        legend << plot.graphicName(i);
    QCOMPARE(legend, titles);
    QCOMPARE(plot.variables(), readBack);
    // Of a name listed twice the later title wins.
    QMap<QString, QString> map;
    for (int i = 0; i < names.size(); ++i)
        map.insert(names.at(i), titles.at(i));
    QCOMPARE(plot.variablesMap(), map);
}

void TestZVKGraphic::variablesProperty()
{
    ZVKGraphic plot;
    const QMetaObject* meta = plot.metaObject();
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 1);
    const QMetaProperty property = meta->property(meta->propertyOffset());
    QCOMPARE(QByteArray(property.name()), QByteArray("variables"));
    QVERIFY(!property.isDesignable());
    QVERIFY(!property.hasNotifySignal());
    QVERIFY(plot.setProperty("variables", QStringList{"t1=Boiler", "t2"}));
    QCOMPARE(plot.property("variables").toStringList(), QStringList({"t1=Boiler", "t2=t2"}));
    QCOMPARE(plot.graphicName(0), QString("Boiler"));
    // No signals of its own; one private slot, the painter's listener.
    QStringList methods;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        methods << QString(meta->method(i).methodSignature());
    QCOMPARE(methods, QStringList({"canvasPaint(QPainter*)"}));
    QCOMPARE(meta->method(meta->methodOffset()).access(), QMetaMethod::Private);
}

// A plot has at most maxGraphics curves: the names past them are left out, and a server's list of any
// length is taken in one pass.
void TestZVKGraphic::variablesPastTheCurves()
{
    QStringList entries;
    for (int i = 0; i < 90000; ++i)
        entries << QString("v%1=Variable %1").arg(i);
    ZVKGraphic plot;
    plot.show();
    QElapsedTimer held;
    held.start();
    plot.setVariables(entries);
    QVERIFY2(held.elapsed() < 1000, qPrintable(QString::number(held.elapsed())));
    QCOMPARE(plot.graphicsCount(), int(Graphic::maxGraphics));
    QCOMPARE(plot.variableNames().size(), int(Graphic::maxGraphics));
    QCOMPARE(plot.variableNames().last(), QString("v%1").arg(Graphic::maxGraphics - 1));
    QCOMPARE(plot.graphicName(Graphic::maxGraphics - 1), QString("Variable %1").arg(Graphic::maxGraphics - 1));
}

void TestZVKGraphic::resetShowsTheSpinnerUntilEveryVariableIsDone()
{
    ZVKGraphic plot;
    plot.setVariables({"t1=Boiler", "t2=Return"});
    QVERIFY(shownAt(plot, {500, 360}));
    plot.addPoint(QPointF(1, 20), 0, false);
    plot.addPoint(QPointF(1, 30), 1, false);
    QCOMPARE(spinnerPixels(plot), 0);

    plot.reset();
    QVERIFY(plot.graphicData(0).isEmpty());
    QVERIFY(plot.graphicData(1).isEmpty());
    QVERIFY(spinnerTimerRuns(plot));
    QTRY_VERIFY(spinnerPixels(plot) > 20);

    plot.graphicDone("t1");
    QTest::qWait(100);
    QVERIFY(spinnerTimerRuns(plot));
    QVERIFY(spinnerPixels(plot) > 20);
    plot.graphicDone("t2");
    QTRY_VERIFY(!spinnerTimerRuns(plot));
    QCOMPARE(spinnerPixels(plot), 0);

    // A later reset loads again, and again stops at the last report.
    plot.reset();
    QVERIFY(spinnerTimerRuns(plot));
    QTRY_VERIFY(spinnerPixels(plot) > 20);
    plot.graphicDone("t2");
    plot.graphicDone("t1");
    QTRY_VERIFY(!spinnerTimerRuns(plot));
    QCOMPARE(spinnerPixels(plot), 0);
}

void TestZVKGraphic::completion_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<bool>("complete");
    QTest::newRow("every entry") << QStringList{"a", "b=B"} << QStringList{"b", "a"} << true;
    QTest::newRow("one missing") << QStringList{"a", "b"} << QStringList{"a"} << false;
    QTest::newRow("one reported twice") << QStringList{"a", "b"} << QStringList{"a", "a"} << false;
    QTest::newRow("a stranger counts") << QStringList{"a", "b"} << QStringList{"a", "stranger"} << true;
    QTest::newRow("a name listed twice never balances") << QStringList{"t=In", "t=Out"} << QStringList{"t"} << false;
}

void TestZVKGraphic::completion()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, reported);
    QFETCH(bool, complete);
    ZVKGraphic plot;
    plot.setVariables(entries);
    plot.reset();
    for (const QString& name : reported)
        plot.graphicDone(name);
    if (complete) {
        QTRY_VERIFY(!spinnerTimerRuns(plot));
    } else {
        // Still turning some ticks later.
        QTest::qWait(100);
        QVERIFY(spinnerTimerRuns(plot));
    }
}

void TestZVKGraphic::plotWithoutEntriesNeverCompletes()
{
    ZVKGraphic plot;
    QVERIFY(shownAt(plot, {500, 360}));
    plot.reset();
    plot.graphicDone("anything");
    QTest::qWait(100);
    QVERIFY(spinnerTimerRuns(plot));
    QCOMPARE(spinnerPixels(plot), 0); // nothing to wait for is drawn
}

void TestZVKGraphic::spinnerTurnsInTheUpperRightCorner()
{
    ZVKGraphic plot;
    plot.setVariables({"t1"});
    QVERIFY(shownAt(plot, {500, 360}));
    plot.reset();
    QTRY_VERIFY(spinnerPixels(plot) > 20);
    // Nothing of it anywhere else: the left half of the drawing area stays clear.
    const QImage canvas = plot.canvas()->grab().toImage();
    int elsewhere = 0;
    for (int y = 0; y < canvas.height(); y += 2)
        for (int x = 0; x < canvas.width() / 2; x += 2)
            elsewhere += isSpinnerBlue(canvas.pixelColor(x, y));
    QCOMPARE(elsewhere, 0);
    // The turn shows: a picture some ticks later differs.
    const QImage before = canvasNow(plot);
    QTRY_VERIFY(canvasNow(plot) != before);
}

// While the spinner turns, the plot is not drawn again: only the spinner's square of the drawing area is
// repainted, however many points the plot holds.
void TestZVKGraphic::spinnerRepaintsOnlyItsOwnArea()
{
    qRegisterMetaType<QPainter*>();
    ZVKGraphic plot;
    plot.setVariables({"t1", "t2"});
    QVERIFY(shownAt(plot, {500, 360}));
    plot.reset();
    // Falling lines, which keep clear of the upper right corner where the spinner turns.
    for (int i = 0; i < 2000; ++i) {
        plot.addPoint(QPointF(i, -i + std::sin(i / 5.0)), 0, false);
        plot.addPoint(QPointF(i, -i - 300 + std::cos(i / 5.0)), 1, false);
    }
    plot.findGraphicsRect(0, 0, 0, 0);
    plot.update(false);
    QTRY_VERIFY(spinnerPixels(plot) > 20);
    QCoreApplication::processEvents(); // the redraw that spinnerPixels asked for

    PaintWatch watch(plot.canvas());
    QSignalSpy plotDrawn(&plot, &Graphic::graphicPaintEvent);
    QTest::qWait(300); // a dozen turns
    QCOMPARE(plotDrawn.count(), 0);
    QVERIFY(watch.paints > 0);
    const QSize icon = preferredIconSize(2.0, &plot);
    // The turning square's diagonal, and a pixel of rounding on each side.
    const int side = int(std::ceil(std::sqrt(2.0) * qMax(icon.width(), icon.height()))) + 2;
    QVERIFY2(watch.largest.width() <= side + 2 && watch.largest.height() <= side + 2,
             qPrintable(QString("repainted %1x%2").arg(watch.largest.width()).arg(watch.largest.height())));

    // Complete: the spinner goes, the plot stays as drawn.
    plot.graphicDone("t1");
    plot.graphicDone("t2");
    QTRY_VERIFY(!spinnerTimerRuns(plot));
    QCOMPARE(plotDrawn.count(), 0);
    QCOMPARE(spinnerPixels(plot), 0);
}

void TestZVKGraphic::buttonsFitAFinger_data()
{
    QTest::addColumn<int>("plots");
    QTest::addColumn<int>("fontPixels");
    QTest::newRow("two plots side by side, as the sample form has them") << 2 << 0;
    QTest::newRow("two plots, a form's larger font") << 2 << 20;
    QTest::newRow("three plots side by side") << 3 << 0;
}

// Plots side by side on a form page of a 7-inch panel (800 x 480, less the window's status line), which the
// window sizes whatever the form would like: every button of each plot's own bar shows its whole text and is
// at least 36 pixels each way, inside its plot.
void TestZVKGraphic::buttonsFitAFinger()
{
    QFETCH(int, plots);
    QFETCH(int, fontPixels);
    QWidget screen;
    auto* pagePointer = new QWidget(&screen);
    QWidget& page = *pagePointer;
    page.setGeometry(0, 0, 800, 440);
    auto* row = new QHBoxLayout(&page);
    for (int i = 0; i < plots; ++i) {
        auto* plot = new ZVKGraphic(&page);
        plot->setVariables({"t1=Boiler", "t2=Hall A"});
        row->addWidget(plot);
    }
    if (fontPixels) {
        QFont font = page.font();
        font.setPixelSize(fontPixels);
        for (ZVKGraphic* plot : page.findChildren<ZVKGraphic*>())
            plot->setFont(font);
    }
    QVERIFY(shownAt(screen, {800, 440}));
    QCOMPARE(page.size(), QSize(800, 440));
    const int touchSide = 36;
    for (ZVKGraphic* plot : page.findChildren<ZVKGraphic*>()) {
        QVERIFY(page.rect().contains(QRect(plot->mapTo(&page, QPoint()), plot->size())));
        for (QToolButton* b : plot->findChildren<QToolButton*>()) {
            if (!b->isVisible())
                continue;
            const QString what = QString("%1: %2x%3 of %4x%5")
                                     .arg(b->text())
                                     .arg(b->width())
                                     .arg(b->height())
                                     .arg(b->sizeHint().width())
                                     .arg(b->sizeHint().height());
            QVERIFY2(b->width() >= b->sizeHint().width() && b->height() >= b->sizeHint().height(), qPrintable(what));
            QVERIFY2(b->width() >= touchSide && b->height() >= touchSide, qPrintable(what));
            QVERIFY2(plot->rect().contains(QRect(b->mapTo(plot, QPoint()), b->size())), qPrintable(what));
        }
    }
    saveShot(&page, QString("plots_%1_font%2").arg(plots).arg(fontPixels));
}

void TestZVKGraphic::pointsFedAsTheGraphicsConnectionFeedsThem()
{
    ZVKGraphic plot;
    // One variable on two curves: each batch goes to both.
    plot.setVariables({"flow=Flow", "t1=Boiler", "flow=Flow again"});
    QVERIFY(shownAt(plot, {500, 360}));
    plot.reset();

    const quint64 huge = quint64(1) << 63;
    feedBatch(curvesOf(&plot, "t1"), {{1000, 55.5}, {2000, 56.0}, {3000, 57.25}});
    feedBatch(curvesOf(&plot, "flow"), {{huge, 1.5}, {huge + 4096, 2.5}});
    feedBatch(curvesOf(&plot, "unknown"), {{1, 1}});
    QCOMPARE(plot.graphicData(1), QVector<QPointF>({{1000, 55.5}, {2000, 56.0}, {3000, 57.25}}));
    const QVector<QPointF> flow{{double(huge), 1.5}, {double(huge + 4096), 2.5}};
    QCOMPARE(plot.graphicData(0), flow);
    QCOMPARE(plot.graphicData(2), flow);
    QVERIFY(plot.graphicData(0).first().x() > 0); // an x of 2^63 stays positive
    // The last refit shows the last batch.
    QVERIFY(plot.visualRect().contains(QPointF(double(huge), 2.0)));
    feedBatch(curvesOf(&plot, "t1"), {});
    QCOMPARE(plot.graphicData(1).size(), 3);

    QVERIFY(spinnerTimerRuns(plot));
    plot.graphicDone("t1");
    plot.graphicDone("flow");
    // Two names balance three entries only when they are distinct: here "flow" is listed twice.
    QTest::qWait(100);
    QVERIFY(spinnerTimerRuns(plot));
}

QTEST_MAIN(TestZVKGraphic)
#include "tst_zvkgraphic.moc"
