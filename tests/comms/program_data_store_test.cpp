// The program's data store behind the families' data ports, over the program's own files.

#include "comms/program_services.h"
#include "settings/data_files_fixture.h"

namespace {

using ProgramDataStore = kl::test::DataFilesTest;

// The repeat schedule's template upload looks for this stamp to know the archive changed.
TEST_F(ProgramDataStore, ChangedTemplatesAreStampedInTheProgramsSettings) {
    kl::comms::ProgramDataStore data{app};
    data.stampTemplatesChanged();
    EXPECT_TRUE(
        folder.readFile("KVDClock.ini").contains("LastModifiedBiometrics=11/12/2026 09:30:00"));
}

} // namespace
