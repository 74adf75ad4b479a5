// The tool bars of the real window: the brush bar at the left names every
// button in a tool tip, offers the other clay brushes on a held button, and
// every button of the bars whose action is off looks off.
#include "MainWindow/mainwindow.h"
#include "OpenGL/Fonts.h"
#include "TestApp.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/ToolMenu.h"
#include "ToolMenuChoice.h"
#include "WindowHarness.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace tam;
using tam::test::WindowHarness;

using tam::test::WhenShown;

// The brightest grey level of the icon, which sits in the middle of the
// button (the menu arrow in the corner is left out).
int brightestIconGrey(QToolButton& button)
{
    const QImage image = button.grab().toImage();
    const QSize icon = button.iconSize();
    const QRect area(QPoint((image.width() - icon.width()) / 2, (image.height() - icon.height()) / 2), icon);
    int brightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y))
                brightest = std::max(brightest, qGray(image.pixel(x, y)));
    return brightest;
}

// The brightest grey level of the menu arrow in the button's lower right
// corner, weighed by its opacity (the bars' buttons draw on nothing).
int brightestArrowGrey(QToolButton& button)
{
    const QImage image = button.grab().toImage();
    int brightest = 0;
    for (int y = std::max(0, image.height() - 9); y < image.height(); ++y)
        for (int x = std::max(0, image.width() - 9); x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            brightest = std::max(brightest, qGray(p) * qAlpha(p) / 255);
        }
    return brightest;
}

class ToolBarsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<WindowHarness>(WindowHarness::Kind::MainWindow, QSize(900, 700),
                                            WindowHarness::Pacing::Program);
        ASSERT_TRUE(h->ready());
        window = h->mainWindow();
    }

    std::vector<ToolMenu*> brushBar() const
    {
        std::vector<ToolMenu*> buttons;
        for (QAction* action : window->SculptToolBar->actions())
            if (auto* menu = qobject_cast<ToolMenu*>(window->SculptToolBar->widgetForAction(action)))
                buttons.push_back(menu);
        return buttons;
    }

    // The heads-up lines of the view, as it prints them.
    std::vector<std::string> hudLines() const
    {
        std::map<int, std::string> rows;
        TextCursor cursor;
        h->view().writeHud(cursor, [&](TextCursor& c, const std::string& text, bool newLine) {
            rows[c.Row] += text;
            if (newLine) {
                ++c.Row;
                c.Column = 0;
            } else {
                c.Column += int(text.size());
            }
        });
        std::vector<std::string> lines;
        for (const auto& row : rows)
            lines.push_back(row.second);
        return lines;
    }

    // Popups open on timers: waits in real time, the program drawing as it will.
    static bool eventually(const std::function<bool()>& condition)
    {
        return test::waitFor(condition, WindowHarness::TimeoutMs);
    }

    std::unique_ptr<WindowHarness> h;
    MainWindow* window = nullptr;
};

TEST_F(ToolBarsWindowTest, EveryBrushButtonNamesItselfAndIsOnExactlyWhenItsActionIs)
{
    const std::vector<ToolMenu*> buttons = brushBar();
    ASSERT_EQ(buttons.size(), 8u) << "seven brush families and the selection";
    QStringList tips;
    for (ToolMenu* button : buttons) {
        ASSERT_NE(button->defaultAction(), nullptr);
        tips << button->toolTip().trimmed();
        EXPECT_EQ(button->isEnabled(), button->defaultAction()->isEnabled()) << button->toolTip().toStdString();
    }
    // The clay family shows Deform, the brush the window starts with; the
    // others are work in progress.
    EXPECT_EQ(tips,
              (QStringList{"Deform", "Paint (disabled - work in progress)", "Move (disabled - work in progress)",
                           "Cut Plane (disabled - work in progress)", "Normal Extrude (disabled - work in progress)",
                           "Normal Tear (disabled - work in progress)", "Erase Component (disabled - work in progress)",
                           "Element (disabled - work in progress)"}));
    EXPECT_TRUE(buttons.front()->isEnabled());
    for (size_t i = 1; i < buttons.size(); ++i)
        EXPECT_FALSE(buttons[i]->isEnabled()) << tips[int(i)].toStdString();
}

TEST_F(ToolBarsWindowTest, ADisabledButtonLooksDimmerThanTheSameButtonEnabled)
{
    std::vector<QToolBar*> bars(window->ToolBars.begin(), window->ToolBars.end());
    bars.push_back(window->ViewToolBar);
    int compared = 0, arrows = 0;
    for (QToolBar* bar : bars)
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            QAction* action = button->defaultAction();
            if (!button->isVisible() || button->isEnabled() || !action || action->icon().isNull())
                continue;
            SCOPED_TRACE(action->objectName().toStdString());
            // A tool menu that offers more than its shown action has an arrow.
            const bool arrow = qobject_cast<ToolMenu*>(button) && button->popupMode() == QToolButton::DelayedPopup &&
                               button->actions().size() > 1;
            const int off = brightestIconGrey(*button), arrowOff = arrow ? brightestArrowGrey(*button) : 0;
            action->setEnabled(true);
            ASSERT_TRUE(button->isEnabled());
            const int on = brightestIconGrey(*button), arrowOn = arrow ? brightestArrowGrey(*button) : 0;
            action->setEnabled(false);
            // The dark bars show light icons: disabled, the brightest part
            // of the icon falls well below the enabled one's.
            EXPECT_LT(off * 4, on * 3) << "disabled " << off << ", enabled " << on;
            // And so does the menu arrow of a button that holds a menu.
            if (arrow) {
                EXPECT_LT(arrowOff * 4, arrowOn * 3) << "arrow disabled " << arrowOff << ", enabled " << arrowOn;
                ++arrows;
            }
            ++compared;
        }
    // The six brush families besides clay, the selection, Undo and Redo.
    EXPECT_GE(compared, 9);
    EXPECT_GE(arrows, 6) << "the brush families with menus";
}

TEST_F(ToolBarsWindowTest, HoldingTheClayButtonOpensItsMenuWhoseEntryChangesTheBrush)
{
    ToolMenu* clay = brushBar().front();
    ASSERT_EQ(clay->popupMode(), QToolButton::DelayedPopup);
    bool chosen = false;
    // The menu opens on the hold, with the button still pressed; then the
    // button is let go and Clay is clicked.
    WhenShown menu([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                   [&](QWidget& shown) {
                       auto& m = static_cast<QMenu&>(shown);
                       QAction* entry = nullptr;
                       for (QAction* a : m.actions())
                           if (a->text().trimmed() == QLatin1String("Clay"))
                               entry = a;
                       ASSERT_NE(entry, nullptr);
                       chosen = h->release(Qt::LeftButton) && h->clickOn(m, m.actionGeometry(entry).center());
                   });
    ASSERT_TRUE(h->moveOn(*clay, clay->rect().center()));
    ASSERT_TRUE(h->press(Qt::LeftButton));
    ASSERT_TRUE(eventually([&] { return menu.done(); }));
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(eventually([] { return QApplication::activePopupWidget() == nullptr; }));
    ASSERT_TRUE(h->stepFrames(2));

    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmSculpt);
    EXPECT_EQ(h->view().SculptModeChosen, SculptMode::smClay);
    EXPECT_EQ(clay->defaultAction(), window->ui->actionSculptClay) << "the button shows the brush chosen";
    EXPECT_EQ(clay->toolTip().trimmed(), "Clay");
    // The mode line ends in dots while the view is not the pointer's.
    const std::vector<std::string> hud = hudLines();
    ASSERT_GE(hud.size(), 5u);
    EXPECT_EQ(hud[3].rfind("SCULPT", 0), 0u) << hud[3];
    EXPECT_EQ(hud[4], "Clay");
}

} // namespace
