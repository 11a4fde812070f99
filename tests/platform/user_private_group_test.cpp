#include <gtest/gtest.h>

#include "platform/user_private_group.h"

namespace kl::platform {
namespace {

// clerk (uid 4321) and colleague (4322), each with a private group of the same id.
const QList<UserEntry> Users = {{"root", 0, 0}, {"clerk", 4321, 4321}, {"colleague", 4322, 4322}};

// A group is the clerk's alone only when every way into it leads to the clerk: each of its
// entries in the group database (a group id may have several) and each user whose primary
// group it is.
TEST(UserPrivateGroup, EveryEntryOfTheGroupIdAndEveryPrimaryMemberCounts) {
    const struct {
        const char* name;
        gid_t gid;
        QList<GroupEntry> groups;
        QList<UserEntry> extraUsers;
        bool privateGroup;
    } cases[] = {
        {"the clerk's private group", 4321, {{4321, {}}}, {}, true},
        {"a group listing the clerk alone", 4500, {{4500, {"clerk"}}}, {}, true},
        {"a second entry of the id listing colleague",
         4500,
         {{4500, {"clerk"}}, {4500, {"colleague"}}},
         {},
         false},
        {"a second entry of the private group's id listing colleague",
         4321,
         {{4321, {}}, {4321, {"colleague"}}},
         {},
         false},
        {"a group listing the clerk and colleague",
         4500,
         {{4500, {"clerk", "colleague"}}},
         {},
         false},
        {"another user's primary group though it lists the clerk",
         4500,
         {{4500, {"clerk"}}},
         {{"temp", 4600, 4500}},
         false},
        {"a name no user has", 4500, {{4500, {"clerk", "departed"}}}, {}, false},
        {"a group of no member", 4500, {{4500, {}}}, {}, false},
        {"a group no entry names", 4500, {{4501, {"clerk"}}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPrivateGroupOf(c.gid, 4321, {c.groups, Users + c.extraUsers}), c.privateGroup);
    }
}

} // namespace
} // namespace kl::platform
