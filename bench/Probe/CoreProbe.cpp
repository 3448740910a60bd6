// The reference of the report's start in bench/report.sh: a QtCore-only program that makes its
// application object, prints one line and ends.

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::puts("core probe");
    return 0;
}
