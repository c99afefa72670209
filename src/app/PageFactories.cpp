#include "app/PageFactories.h"

#include "app/pages/MainWindowPages.h"

PageFactories defaultPageFactories()
{
    PageFactories factories;
    mainwindowpages::install(factories);
    return factories;
}
