#pragma once

#include <QObject>
#include <QString>

// The process-wide source of desktop notifications: it stamps each text with the time of arrival and
// hands it to the desktop layer.
class Notifications : public QObject {
    Q_OBJECT
public:
    // The longest message text kept whole, far above any real message: a longer one is cut, so that one
    // message can neither stall the panel nor fill its memory.
    static constexpr int maxTextLength = 16384;

    // Created on first use, never destroyed.
    static Notifications* instance();

    // The text cut to at most max characters, the last of them an ellipsis that shows the cut; a text that
    // fits comes back unchanged, and so does a text cut once already.
    static QString boundedText(const QString& text, int max = maxTextLength);

public slots:
    // Nothing to prepare on this desktop.
    void init();
    // Empty texts are dropped.
    void notify(QString s);

private:
    Notifications() = default;
};
