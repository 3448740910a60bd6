// Reads one catalog file and prints how many products it lists: the whole-process figure that
// bench/catalog_read.sh times against jq. Exits 1 when the file cannot be read or is no catalog.

#include "Services/Catalog/CatalogJsonContext.h"

#include <QFile>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CATALOG.json\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    // The catalog client holds the body in memory too; read it whole, as it does.
    const QByteArray bytes = file.readAll();
    const auto catalog = Quenmark::CatalogJsonContext::ReadCatalog(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!catalog) {
        std::fprintf(stderr, "not a readable catalog: %s\n", argv[1]);
        return 1;
    }
    std::printf("%zu products\n", catalog->Products.size());
    return 0;
}
