/*
 * Checks that strWhatCommandInfo turns each listed request code into its long name, and that an
 * unknown code or the empty string gives a single space.
 */
#include <gtest/gtest.h>

#include "legacy/link/long_names.h"

using kl::legacy::link::strWhatCommandInfo;

namespace {

TEST(LongNames, NameEachRequestCode) {
    const struct {
        const char* code;
        const char* name;
    } cases[] = {
        {"dlc", "DOWNLOAD CLOCKINGS WITH CLEAR"},
        {"ETP", "END TRANSACTION REQUEST"},
        {"NBR", "DOWNLOAD NEXT BLOCK OF CLOCKINGS"},
        {"WCS", "WRITE CLOCK SETTINGS"},
        {"HYG", "POLL TIME CLOCK"},
        {"DFT", "RETRIEVE BIOMETRIC IMAGE"},
        {"DAT", "RETRIEVE BIOMETRIC IMAGE"},
        {"AJC", "UPLOAD JOB NEXT BLOCK OF COSTING DATA"},
        {"RRO", "ACTIVATE REMAOTE RELAY"},
        {"fur", "UPLOAD TIMECLOCK FIRMWARE"},
        {"FIR", " "},
        {"ADC", " "},
        {"CSC", " "},
        {"XYZ", " "},
        {"", " "},
    };
    // Each case is traced by its code, so a failed lookup shows which code gave the wrong text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(strWhatCommandInfo(c.code), c.name);
    }
}

} // namespace
