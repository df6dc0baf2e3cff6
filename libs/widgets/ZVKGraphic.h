#pragma once

#include "Graphic.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

// Graph of named server variables, one curve per entry of "variables" ("name" or "name=title", the title
// shown in the legend), with a spinner in the drawing area's upper right corner from reset() until the
// server has reported every variable complete. The spinner turns on a small layer of its own above the
// drawing area, so that turning it repaints only its square, not the plot.
class ZVKGraphic : public Graphic {
    Q_OBJECT
    Q_PROPERTY(QStringList variables READ variables WRITE setVariables DESIGNABLE false)

public:
    explicit ZVKGraphic(QWidget* parent = nullptr);

    // Every entry as "name=title"; an entry without a title reads as "name=name".
    QStringList variables() const;
    // Replaces the curves. An entry is split at its first "=" (both sides trimmed) unless that "=" is its
    // first character; otherwise the whole entry, untrimmed, is name and title. Entries past maxGraphics,
    // which would have no curve, are left out.
    void setVariables(const QStringList& list);
    // The names in curve order, a name listed twice kept twice.
    QStringList variableNames() const;
    // Name to title; of a name listed twice, the later title.
    QMap<QString, QString> variablesMap() const;

    // Clears every curve and shows the spinner until each variable has been reported complete again.
    void reset();
    // The server has sent every point of the variable. Completion counts distinct names, whether or not
    // they are entries: a plot that lists one name twice never completes.
    void graphicDone(const QString& name);
    void showProgress();

protected:
    void timerEvent(QTimerEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // Draws the spinner, in the drawing area's coordinates.
    void canvasPaint(QPainter* painter);

private:
    // Shows the spinner's layer while there is something to wait for, over the spinner's square.
    void placeSpinner();

    QList<QPair<QString, QString>> m_entries;
    QSet<QString> m_done;
    QImage m_progressImage;
    // Centred on the origin, sized from the font at each resize.
    QRectF m_imageRect;
    bool m_showing = false;
    bool m_complete = false;
    int m_spinnerTimer = 0;
    int m_angle = 0;
    QWidget* m_spinnerLayer;
};
