#pragma once

#include "Services/Catalog/CatalogResult.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Common/OrderedMap.h"

#include <QByteArrayView>
#include <QFuture>

#include <cstdint>
#include <functional>

namespace Quenmark {

class CatalogClient;

// The console status report: one block per product of the catalog with its computed status, as the
// cards and the table would show it.
class StatusReport {
public:
    // Receives UTF-8 text, whole lines ending in "\n".
    using Sink = std::function<void(QByteArrayView)>;

    // Prints the report for a fetch's result. Returns the exit code: 0 when there was a catalog
    // (fresh or cached), 1 when there was none (then a single line goes to err). `skipped`: the
    // updates the user skipped in the window (product id -> version), marked "[update skipped]".
    static std::int32_t Print(const CatalogResult& result, bool simulateMac, const Sink& out, const Sink& err,
                              const OrderedMap<QString>& skipped = {});

    // Fetches the catalog with the client and prints the report once it has arrived, with the
    // skipped updates of the settings (only read). Services are copyable handles: the copy taken
    // here keeps what the fetch needs alive.
    static QFuture<std::int32_t> RunAsync(const CatalogClient& client, bool simulateMac, Sink out, Sink err,
                                          SettingsStore settings = SettingsStore());
};

} // namespace Quenmark
