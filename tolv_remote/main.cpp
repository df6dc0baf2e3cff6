#include "TolvRemote.h"
#include "ZV_base.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The about window's data comes before everything else.
    initAbout();
    QApplication app(argc, argv);
    return runTolvRemote(argc, argv);
}
