#pragma once

// The signed executables of scripts/make-signed-fixtures.sh, made once per test process into a
// temporary folder, with their revocation lists served by a loopback server under /crl/.

#include "Platform/Authenticode.h"
#include "Support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>

namespace Quenmark::Testing {

class SignedFixtures {
public:
    // Made on first use. Why they could not be made ("missing: TOOL" for a tool the machine
    // lacks), or nothing.
    static std::optional<QString> Unavailable();
    static QString Path(const QString& name);
    static LoopbackServer& Server();
    // (Re)publishes both revocation lists.
    static void ServeCrls();
    // The verifier's default policy with the throwaway root as the only trusted one.
    static Platform::Authenticode::ChainPolicy TrustingTheTestRoot();
};

} // namespace Quenmark::Testing

// In a test's SetUp: skips the test when a tool for the signed fixtures is missing, and fails it when
// the fixtures could not be made for any other reason.
#define QUENMARK_REQUIRE_SIGNED_FIXTURES()                                                                   \
    do {                                                                                                     \
        if (const std::optional<QString> unavailable = ::Quenmark::Testing::SignedFixtures::Unavailable()) { \
            if (unavailable->startsWith(QStringLiteral("missing: ")))                                       \
                GTEST_SKIP() << "cannot make the signed fixtures: " << unavailable->toStdString();          \
            FAIL() << unavailable->toStdString();                                                           \
        }                                                                                                    \
    } while (false)
