#include "Communicate.h"

#include <gtest/gtest.h>

namespace {

TEST(CommunicateTest, MuteNextLogDropsExactlyOneLine)
{
    auto& hub = Communicate::instance();
    QStringList seen;
    auto c = QObject::connect(&hub, &Communicate::LogInfo, [&](const QString& t, int) { seen << t; });
    hub.MuteNextLog = true;
    EXPECT_FALSE(hub.logUnlessMuted("first", 0));
    EXPECT_FALSE(hub.MuteNextLog);
    EXPECT_TRUE(hub.logUnlessMuted("second", 1));
    QObject::disconnect(c);
    EXPECT_EQ(seen, QStringList{"second"});
}

} // namespace
