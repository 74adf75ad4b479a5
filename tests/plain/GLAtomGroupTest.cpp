/*
 * Checks in which order an atom group compiles, enables and releases its members, using fake
 * members that append each call to a log. Enabling compiles the members first and then enables
 * them in the order they were added; disabling runs backwards and empties the group. A failed
 * compile binds nothing and keeps the members, while a failed enable releases them and empties the
 * list. The last test covers the context helpers before a main widget exists.
 */
#include "OpenGL/GLAtom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every call in a shared log so that orders can be checked.
struct FakeAtom : tam::GLAtom {
    FakeAtom(std::string name_, std::vector<std::string>& log_, bool compiles_ = true, bool enables_ = true)
        : name(std::move(name_)), log(log_), compiles(compiles_), enables(enables_)
    {
    }
    bool compile() override
    {
        log.push_back("compile " + name);
        return compiles;
    }
    bool enable() override
    {
        log.push_back("enable " + name);
        return enables;
    }
    void disable() override { log.push_back("disable " + name); }
    std::string name;
    // Shared by the atoms of a test and held by reference, so the log must be declared before them
    // and outlive them.
    std::vector<std::string>& log;
    bool compiles, enables;
};

using Log = std::vector<std::string>;

TEST(GLAtomGroupTest, EmptyGroupAndNullMembers)
{
    tam::GLAtomGroup m;
    m.add(nullptr);
    EXPECT_TRUE(m.atoms.empty());
    EXPECT_TRUE(m.enable());
}

TEST(GLAtomGroupTest, EnablesInOrderAndDisablesInReverse)
{
    Log log;
    FakeAtom a("a", log), b("b", log);
    {
        // The inner scope matters: the group's destructor disables the members, which is where the
        // last two log entries come from.
        tam::GLAtomGroup m;
        m.add(&a);
        m.add(&b);
        ASSERT_TRUE(m.enable());
        EXPECT_TRUE(m.enable()) << "second enable binds nothing again";
    }
    EXPECT_EQ(log, (Log{"compile a", "compile b", "enable a", "enable b", "disable b", "disable a"}));
}

TEST(GLAtomGroupTest, FailingEnableReleasesEveryMemberInReverse)
{
    Log log;
    FakeAtom a("a", log), b("b", log, true, false), c("c", log);
    tam::GLAtomGroup m;
    m.add(&a);
    m.add(&b);
    m.add(&c);
    EXPECT_FALSE(m.enable());
    EXPECT_TRUE(m.atoms.empty());
    // c is disabled although its enable was not reached, so a member's disable() must cope with
    // that.
    EXPECT_EQ(log, (Log{"compile a", "compile b", "compile c", "enable a", "enable b", "disable c", "disable b",
                        "disable a"}));
}

TEST(GLAtomGroupTest, FailingCompileBindsNothing)
{
    Log log;
    FakeAtom a("a", log), b("b", log, false), c("c", log);
    tam::GLAtomGroup m;
    m.add(&a);
    m.add(&b);
    m.add(&c);
    EXPECT_FALSE(m.enable());
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.atoms.size(), 3u);
    // b fails, so c is not even compiled.
    EXPECT_EQ(log, (Log{"compile a", "compile b"}));
}

TEST(GLAtomGroupTest, DisableOfANeverEnabledGroupKeepsMembersButAUsedGroupIsEmpty)
{
    Log log;
    FakeAtom a("a", log);
    tam::GLAtomGroup m;
    m.add(&a);
    m.disable();
    EXPECT_EQ(m.atoms.size(), 1u);
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(m.enable());
    m.disable();
    EXPECT_TRUE(m.atoms.empty());
    log.clear();
    // The group dropped its members on disable, so enabling it again succeeds with nothing to do;
    // members must be added anew for another use.
    EXPECT_TRUE(m.enable());
    EXPECT_TRUE(log.empty());
}

TEST(GLContextTest, NoMainContextBeforeTheViewportExists)
{
    // An ASSERT, because the checks below make sense only without a main widget.
    ASSERT_EQ(mainGLWidget, nullptr);
    EXPECT_FALSE(makeMainContextCurrent());
    EXPECT_EQ(currentGLWidget, nullptr);
    doneContextCurrent(); // nothing to release, nothing happens
}

} // namespace
