#pragma once
// The real main window driven through the harness: shown, active, with the
// keyboard in the viewport, in a working folder of its own (the settings
// file lands there), and with the modal questions answered by the test.
#include "MainWindow/mainwindow.h"
#include "Scene/SceneHistory.h"
#include "TestApp.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/Prompts.h"
#include "WindowHarness.h"
#include "input/ActionBlock.h"
#include "input/BrushProperties.h"
#include "platform/KeyboardState.h"

#include <gtest/gtest.h>

#include <memory>

namespace tam::test {

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        History::instance().clear();
        History::instance().Enabled = true;
        // The brush table outlives windows (a new window keeps the records it
        // finds), so earlier tests of the process would show through.
        savedBrushes = BrushTable;
        savedRadius = GLView::BrushRadius;
        BrushTable.clear();
        harness = std::make_unique<WindowHarness>(WindowHarness::Kind::MainWindow, QSize(900, 600));
        ASSERT_TRUE(harness->ready());
        window = harness->mainWindow();
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        setPromptAnswers({});
        allActionsBlocked = false;
        harness.reset();
        History::instance().Enabled = true;
        History::instance().Notify = true;
        BrushTable = savedBrushes;
        GLView::BrushRadius = savedRadius;
    }

    GLView& view() const { return harness->view(); }
    bool stepFrames(int n) const { return harness->stepFrames(n); }

    // A key pressed and released with the modifiers held, as a person types it.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        EXPECT_TRUE(harness->keyClick(key, modifiers));
    }

    std::unique_ptr<WindowHarness> harness;
    MainWindow* window = nullptr;
    decltype(BrushTable) savedBrushes;
    float savedRadius = 0.0f;
};

} // namespace tam::test
