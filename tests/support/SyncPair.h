#pragma once

// The fixture of the synchroniser tests on real widgets: two copies of one form, the panel's and the
// server's, each under its own synchroniser, the panel's object events going straight to the server's.
// Form is a struct with a QWidget window and objects(), the form's objects in creation order as the form
// loader reports them. A test class derives from SyncPair, makes the pair in init() and deletes it in
// cleanup() (a user links tolv_core itself).

#include "ZVUISync.h"

#include <QObject>
#include <QTest>

template <typename Form>
class SyncPair {
protected:
    // Both copies and both synchronisers, each form's objects listed in its own synchroniser.
    void makePair()
    {
        panelForm = new Form;
        serverForm = new Form;
        panel = new ZVUISync;
        server = new ZVUISync;
        panel->setObjectList(panelForm->objects());
        server->setObjectList(serverForm->objects());
        QObject::connect(panel, &ZVUISync::objectEvent, server, &ZVUISync::receiveObjectEvent);
    }
    // Shows the panel's copy for real input; false when its window never came up.
    bool showPanelForm()
    {
        panelForm->window.show();
        return QTest::qWaitForWindowExposed(&panelForm->window);
    }
    // The synchronisers go before the forms they watch.
    void deletePair()
    {
        delete panel;
        delete server;
        delete panelForm;
        delete serverForm;
    }

    Form* panelForm = nullptr;
    Form* serverForm = nullptr;
    ZVUISync* panel = nullptr;
    ZVUISync* server = nullptr;
};
