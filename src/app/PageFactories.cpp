#include "app/PageFactories.h"

PageFactories defaultPageFactories()
{
    PageFactories factories;
    return factories;
}
