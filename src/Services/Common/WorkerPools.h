#pragma once

class QThreadPool;

// Thread pools for work that must not wait behind other work. Qt's global pool has as many threads
// as the machine has cores; a refresh that builds 200 rows starts up to 200 picture downloads, and
// with those in the global pool the catalog fetch of the next refresh would wait behind all of them.
namespace Quenmark::WorkerPools {

// Picture downloads: cosmetic, a few at a time.
QThreadPool& Pictures();

// Catalog fetches: a thread of their own, so a refresh never waits behind pictures or installs.
QThreadPool& Catalog();

} // namespace Quenmark::WorkerPools
