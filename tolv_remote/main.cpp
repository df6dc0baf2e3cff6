#include "TolvRemote.h"

int main(int argc, char** argv)
{
    return runTolvRemote(argc, argv);
}
