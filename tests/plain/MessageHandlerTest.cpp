/*
 * Checks the text made from Qt log messages, first by calling the formatter directly, then through
 * stderr, both from live logging calls and from a failed assertion that ends a child process.
 */
#include "util/Assert.h"
#include "MessageHandler.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

namespace {

TEST(MessageHandlerTest, FormatsCriticalAndFatalAndDropsTheRest)
{
    const QMessageLogContext context("scene.cpp", 42, "void f()", "default");
    EXPECT_EQ(tam::formatMessage(QtCriticalMsg, context, "Bad thing"),
              QStringLiteral("Critical: Bad thing (scene.cpp:42, void f())\n"));
    EXPECT_EQ(tam::formatMessage(QtFatalMsg, context, "x != 0"),
              QStringLiteral("Fatal: x != 0 (scene.cpp:42, void f())\n"));
    for (QtMsgType t : {QtDebugMsg, QtWarningMsg, QtInfoMsg})
        EXPECT_TRUE(tam::formatMessage(t, context, "quiet").isEmpty());

    const QMessageLogContext bare;
    EXPECT_EQ(tam::formatMessage(QtCriticalMsg, bare, "m"), QStringLiteral("Critical: m (:0, )\n"));
}

TEST(MessageHandlerTest, LongMessagesAreCutToTheBox)
{
    const QMessageLogContext context("f.cpp", 1, "g", "default");
    // In UTF-8 each of these characters takes two bytes, 4000 in total, so a cut by byte count
    // could split one and decode to a replacement character.
    const QString text = tam::formatMessage(QtCriticalMsg, context, QString(2000, QChar(0xe9)));
    EXPECT_LE(text.toLocal8Bit().size(), 1023);
    EXPECT_TRUE(text.endsWith("..."));
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << "cut inside a character";
}

TEST(MessageHandlerTest, StandardErrorModeWritesTheTextAndDropsWarnings)
{
    ASSERT_TRUE(tam::messagesToStandardError());
    testing::internal::CaptureStderr();
    qWarning("not shown");
    qCritical("shown %d", 7);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("not shown"), std::string::npos);
    // Matching stops at the parenthesis because the path and line after it vary.
    EXPECT_NE(err.find("Critical: shown 7 ("), std::string::npos);
    EXPECT_NE(err.find("MessageHandlerTest.cpp:"), std::string::npos);
}

TEST(MessageHandlerDeathTest, FailedAssertionReportsExpressionFileAndLine)
{
    // The threadsafe style re-executes the test binary for the child instead of continuing from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int fontFamily = -1;
    EXPECT_DEATH(TAM_ASSERT(fontFamily != -1), "Fatal: fontFamily != -1 \\(.*MessageHandlerTest\\.cpp:[0-9]+, .*\\)");
}

} // namespace
