/*
 * Checks where log messages end up once the fixture has turned standard error off: a critical
 * message from the test's own thread opens a modal box, while one from a second thread is still
 * written to standard error.
 */
#include "MessageHandler.h"
#include "MainWindow/mainwindow.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Switches the handler to boxes for one test.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { tam::setMessagesToStandardError(false); }
    void TearDown() override { tam::setMessagesToStandardError(true); }
};

TEST_F(MessageBoxTest, CriticalMessageShowsABoxAndTheProgramGoesOn)
{
    QString title, text;
    int buttons = 0;
    // Queued before the message is logged, because the logging call does not return while the box
    // is open; the box's own event loop runs this lambda.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        buttons = box->buttons().size();
        // Closes the box, which lets the critical() call below return.
        box->button(QMessageBox::Ok)->click();
    });
    QMessageLogger("tool.cpp", 12, "void run()").critical("Broken %s", "pipe");
    EXPECT_EQ(title, QStringLiteral("Tamvoral"));
    EXPECT_EQ(text, QStringLiteral("Critical: Broken pipe (tool.cpp:12, void run())\n"));
    EXPECT_EQ(buttons, 1);
}

TEST_F(MessageBoxTest, OtherThreadsWriteToStandardErrorInsteadOfABox)
{
    testing::internal::CaptureStderr();
    std::thread job([] { QMessageLogger("job.cpp", 3, "work").critical("from a job"); });
    // Joined before the capture is read, so the whole message has been written.
    job.join();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_NE(err.find("Critical: from a job (job.cpp:3, work)"), std::string::npos);
}

} // namespace
