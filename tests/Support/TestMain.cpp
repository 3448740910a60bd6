// The main of every core test executable: a QCoreApplication for futures and event loops, libcurl
// initialised once before any thread, and a sandbox so that no test touches the real home, a real
// Wine prefix or a catalog named by the caller's environment.

#include "Support/TestSandbox.h"

#include <QCoreApplication>
#include <curl/curl.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Quenmark::Testing::TestSandbox::EnterProcessSandbox();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    curl_global_cleanup();
    return result;
}
