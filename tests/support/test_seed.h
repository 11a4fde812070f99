#pragma once

#include <iostream>
#include <random>

#include <QByteArray>
#include <QtGlobal>

namespace kl::test {

// The seed of a test's random choices: KL_TEST_SEED when it is set, so that a failure
// reproduces, else a fresh one. Printed either way.
inline unsigned testSeed() {
    bool given = false;
    const unsigned seed = qEnvironmentVariable("KL_TEST_SEED").toUInt(&given);
    const unsigned chosen = given ? seed : std::random_device{}();
    std::cout << "random choices from seed " << chosen << " (KL_TEST_SEED)" << std::endl;
    return chosen;
}

} // namespace kl::test
