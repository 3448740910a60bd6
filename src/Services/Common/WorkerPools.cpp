#include "Services/Common/WorkerPools.h"

#include <QThreadPool>

namespace Quenmark::WorkerPools {

namespace {

// Never destroyed: a pool's destructor waits for its work, and the program may end while a
// download still runs (the window ends the process at once when it closes).
QThreadPool& MakePool(int maxThreads)
{
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(maxThreads);
    return *pool;
}

} // namespace

QThreadPool& Pictures()
{
    static QThreadPool& pool = MakePool(4);
    return pool;
}

QThreadPool& Catalog()
{
    static QThreadPool& pool = MakePool(2);
    return pool;
}

} // namespace Quenmark::WorkerPools
