/*
 * Checks that the cloud test address follows the integration mode, whose name matches without
 * regard to case. APIv1 appends a subscription path and percent-encodes the key, APIv2 returns the
 * base unchanged, and other modes give an empty address.
 */
#include "settings_tools/cloud_test_address.h"

#include <gtest/gtest.h>

namespace kl::settings_tools {
namespace {

TEST(CloudTestAddress, FollowsTheIntegrationMode) {
    EXPECT_EQ(cloudTestAddress("tempovant cloud apiv1(pull)", "https://c.test", " k y&x=1#"),
              "https://c.test/APIv1/rest/Account/GetSubscription?API_key=%20k%20y%26x%3D1%23");
    EXPECT_EQ(cloudTestAddress("Tempovant Cloud APIv2", "https://c.test/base", "key"),
              "https://c.test/base");
    EXPECT_EQ(cloudTestAddress("-NOT USED-", "https://c.test", "key"), "");
}

} // namespace
} // namespace kl::settings_tools
