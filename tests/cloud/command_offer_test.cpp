/*
 * Checks, case by case, the Offer that offerOf gives for a command code, whether its entry is
 * offered, the connection type and an optional API mode. Each case carries a name that labels the
 * test.
 */
#include <gtest/gtest.h>

#include "cloud/command_offer.h"

namespace {

struct OfferCase {
    const char* name;
    qint16 code;
    bool entryOffered;
    const char* connectionType;
    std::optional<qint32> apiMode;
    kl::cloud::Offer offer;
};

// Makes gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const OfferCase& c, std::ostream* os) {
    *os << c.name;
}

class OfferFilter : public ::testing::TestWithParam<OfferCase> {};

TEST_P(OfferFilter, FollowsTheIntegrationAndItsMode) {
    const OfferCase& c = GetParam();
    EXPECT_EQ(kl::cloud::offerOf(c.code, c.entryOffered, c.connectionType, c.apiMode), c.offer);
}

using enum kl::cloud::Offer;
const char* const V2 = "Tempovant Cloud APIv2";
// A false entry flag wins over the mode, and the connection type matches regardless of case. A
// cloud command under the APIv1 integration is hidden, a missing mode for a mode-bound command is
// unreadable, and command 25 is offered in any mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfferFilter,
    ::testing::Values(OfferCase{"PlainCommand", 7, true, "-NOT USED-", std::nullopt, Offered},
                      OfferCase{"MarkedF", 7, false, V2, 0, NotOffered},
                      OfferCase{"CloudCommandInCloudMode", 18, true, V2, 1, Offered},
                      OfferCase{"CloudCommandInDesktopMode", 18, true, V2, 0, HiddenByMode},
                      OfferCase{"DesktopCommandInDesktopMode", 22, true, "tempovant cloud apiv2", 0,
                                Offered},
                      OfferCase{"DesktopCommandInCloudMode", 24, true, V2, 1, HiddenByMode},
                      OfferCase{"CloudCommandOtherIntegration", 21, true,
                                "Tempovant Cloud APIv1(Pull)", 1, HiddenByMode},
                      OfferCase{"ModeNoNumber", 20, true, V2, std::nullopt, ModeUnreadable},
                      OfferCase{"UploadTemplatesAnyMode", 25, true, V2, 1, Offered}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
