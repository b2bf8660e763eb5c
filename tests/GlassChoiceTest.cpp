/*
 * Checks GlassFor's choice of how the window shows black, row by row over Windows versions and the
 * composition flag. Versions 6.0 and 6.1 give AeroGlass only while composing. Builds from
 * 10.0.22621 up, and a later major version, give SystemBackdrop. Everything else gives Opaque,
 * including 10.0.22000 and the all-zero version used when none could be read.
 */
#include "app/GlassChoice.h"

#include <gtest/gtest.h>

namespace ondrel {
namespace {

TEST(GlassChoice, EachWindowsVersionShowsBlackAsItCan) {
    struct Case {
        const char* name;
        WindowsVersion version;
        bool composing;
        GlassKind expected;
    };
    const Case cases[] = {
        {"Vista, composing", {6, 0, 6002}, true, GlassKind::AeroGlass},
        {"7, composing", {6, 1, 7601}, true, GlassKind::AeroGlass},
        {"7, basic theme", {6, 1, 7601}, false, GlassKind::Opaque},
        {"8", {6, 2, 9200}, true, GlassKind::Opaque},
        {"8.1", {6, 3, 9600}, true, GlassKind::Opaque},
        {"10 22H2", {10, 0, 19045}, true, GlassKind::Opaque},
        {"11 21H2", {10, 0, 22000}, true, GlassKind::Opaque},
        {"11 22H2", {10, 0, 22621}, true, GlassKind::SystemBackdrop},
        {"11 24H2", {10, 0, 26100}, true, GlassKind::SystemBackdrop},
        {"a later major version", {11, 0, 30000}, true, GlassKind::SystemBackdrop},
        {"unknown (the version could not be read)", {0, 0, 0}, true, GlassKind::Opaque},
    };
    for (const Case& c : cases) {
        // The row's name is streamed into any failure message, so a failing row names itself.
        EXPECT_EQ(GlassFor(c.version, c.composing), c.expected) << c.name;
    }
}

} // namespace
} // namespace ondrel
