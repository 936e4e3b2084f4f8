/*
 * Checks the process-wide registry of library versions and the identification texts built into the
 * program. The shared instance is counted: registering creates it, each unregistration takes one
 * count away, and the last one removes it. Because other tests in the process may hold
 * registrations, the first test removes them and puts them back. The growth test uses a registry
 * of its own and leaves the shared one alone.
 */
#include "common/version/LibraryVersionRegistry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(LibraryVersionRegistry, KeepsTheStartUpOrderUntilTheLastUnregistration) {
    // An earlier test of the process may have started the module, which registered the
    // versions: its registrations are taken aside for the test and made again after it.
    int32_t startUps = 0;
    // One unregistration of the versions undoes one start-up, so the loop counts how many must be
    // made again.
    while (const LibraryVersionRegistry* held = LibraryVersionRegistry::Instance()) {
        ASSERT_GE(held->Registrations(), 2) << "the start-up registers both libraries";
        UnregisterLibraryVersions();
        ++startUps;
    }
    // The destructor restores the registrations even when a failing ASSERT leaves the test early.
    struct RegisterAgain {
        int32_t count;
        ~RegisterAgain() {
            for (int32_t i = 0; i < count; ++i) {
                RegisterLibraryVersions();
            }
        }
    } again{startUps};
    ASSERT_EQ(LibraryVersionRegistry::Instance(), nullptr);
    RegisterLibraryVersions();
    const LibraryVersionRegistry* registry = LibraryVersionRegistry::Instance();
    ASSERT_NE(registry, nullptr);
    ASSERT_EQ(registry->Count(), 2);
    EXPECT_STREQ(registry->Name(0), "XmlLib");
    EXPECT_STREQ(registry->Version(0), "1.1.61.1");
    EXPECT_STREQ(registry->Name(1), "GeoLib");
    EXPECT_STREQ(registry->Version(1), "1.1.61.1");
    EXPECT_EQ(registry->Capacity(), 100);
    EXPECT_EQ(registry->Registrations(), 2);

    LibraryVersionRegistry::Unregister();
    // Two registrations less one leaves the same object with both pairs still listed; pairs are
    // not removed singly.
    ASSERT_EQ(LibraryVersionRegistry::Instance(), registry);
    EXPECT_EQ(registry->Count(), 2);
    EXPECT_EQ(registry->Registrations(), 1);
    // The count reaches zero here and the instance is gone, so registry must not be read from now
    // on.
    LibraryVersionRegistry::Unregister();
    EXPECT_EQ(LibraryVersionRegistry::Instance(), nullptr);
    // A further one finds nothing to drop.
    LibraryVersionRegistry::Unregister();
    EXPECT_EQ(LibraryVersionRegistry::Instance(), nullptr);
}

TEST(LibraryVersionRegistry, GrowsByDoublingAndKeepsThePairs) {
    LibraryVersionRegistry registry;
    // Fills the first capacity of 100 exactly; the pair after it makes the capacity 200.
    for (int i = 0; i < 100; ++i) {
        registry.Add(("lib" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    }
    EXPECT_EQ(registry.Capacity(), 100);
    const char* firstName = registry.Name(0);
    registry.Add("lib100", nullptr);
    registry.Add("lib0", "again"); // duplicates are kept
    EXPECT_EQ(registry.Capacity(), 200);
    ASSERT_EQ(registry.Count(), 102);
    // Compares addresses, not texts: growing must leave a name handed out earlier where it was.
    EXPECT_EQ(registry.Name(0), firstName);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(registry.Name(i), "lib" + std::to_string(i));
        EXPECT_EQ(registry.Version(i), std::to_string(i));
    }
    // A null version is stored as an empty text.
    EXPECT_STREQ(registry.Version(100), "");
    EXPECT_STREQ(registry.Name(101), "lib0");
    // Add alone does not count as a registration.
    EXPECT_EQ(registry.Registrations(), 0);
}

// Tools find the versions by searching the module file for "#@@(".
TEST(LibraryVersionRegistry, TheModuleFileCarriesTheIdentificationTexts) {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("#@@(XmlLib)1.1.61.1()@@#"), std::string::npos);
    EXPECT_NE(file.find("#@@(GeoLib)1.1.61.1()@@#"), std::string::npos);
}

} // namespace
