/*
 * Holds one program-wide set of factories, created on first use; readers receive a copy of it.
 */
#include "app/PageFactories.h"

namespace {

PageFactories& installedFactories()
{
    static PageFactories factories;
    return factories;
}

} // namespace

PageFactories defaultPageFactories()
{
    return installedFactories();
}

void setDefaultPageFactories(PageFactories factories)
{
    installedFactories() = std::move(factories);
}
