// The main of the view-model test executables: a QGuiApplication, on the offscreen platform unless
// the caller chose one, libcurl set up once, and the sandboxed environment; then the Qt Test classes
// registered by QUENMARK_VIEWMODEL_TEST_CLASS. With a class name as its first argument it runs that
// class alone and hands it the other arguments (test functions, -o, ...), as ctest does for each
// class; without one it runs every class in turn with all the (option) arguments.

#include "Support/OffscreenPlatform.h"
#include "ViewModelTestSupport.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <curl/curl.h>

namespace Quenmark::Testing {

namespace {

struct QtTestClass {
    const char* Name;
    std::unique_ptr<QObject> (*Make)();
};

std::vector<QtTestClass>& QtTestClasses()
{
    static std::vector<QtTestClass> classes;
    return classes;
}

} // namespace

bool RegisterQtTestClass(const char* name, std::unique_ptr<QObject> (*make)())
{
    QtTestClasses().push_back({name, make});
    return true;
}

} // namespace Quenmark::Testing

int main(int argc, char** argv)
{
    Quenmark::Testing::UseOffscreenUnlessChosen();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Quenmark::Testing::TestSandbox::EnterProcessSandbox();
    QGuiApplication app(argc, argv);

    auto& classes = Quenmark::Testing::QtTestClasses();
    // Files register in the linker's order; the run goes by name.
    std::sort(classes.begin(), classes.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.Name, b.Name) < 0; });
    const auto named = argc > 1 ? std::find_if(classes.begin(), classes.end(),
                                               [&](const auto& c) { return std::strcmp(c.Name, argv[1]) == 0; })
                                : classes.end();
    if (argc > 1 && argv[1][0] != '-' && named == classes.end()) {
        // A first argument that is not an option names a class: a mistyped one runs nothing, not all.
        std::fprintf(stderr, "No test class \"%s\" here. Classes:", argv[1]);
        for (const auto& testClass : classes)
            std::fprintf(stderr, " %s", testClass.Name);
        std::fputs("\n", stderr);
        curl_global_cleanup();
        return 1;
    }
    int result = 0;
    if (named != classes.end()) {
        // The class's own arguments: the program's name, then what followed the class name.
        std::vector<char*> rest{argv[0]};
        rest.insert(rest.end(), argv + 2, argv + argc);
        const int restCount = int(rest.size());
        rest.push_back(nullptr);
        const std::unique_ptr<QObject> test = named->Make();
        result = QTest::qExec(test.get(), restCount, rest.data());
    } else {
        for (const auto& testClass : classes) {
            const std::unique_ptr<QObject> test = testClass.Make();
            result += QTest::qExec(test.get(), argc, argv);
        }
    }
    curl_global_cleanup();
    return std::min(result, 127);
}
