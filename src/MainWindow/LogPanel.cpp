// The log line in the status bar and the log panel above it: every message
// of the hub's LogInfo shows for a moment in its level's colours and stays
// in the panel with its level's prefix.
#include "MainWindow/mainwindow.h"

#include "Widgets/Popups.h"
#include "Widgets/SmallWidgets.h"

#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>

namespace {

constexpr int kRestMs = 3000;

struct LevelLook {
    const char* prefix;
    const char* background;
    const char* text;
};

const LevelLook kLevels[] = {
    {"[i] ", "050", "fff"},
    {"[w] ", "efba00", "000"},
    {"[e] ", "a00", "fff"},
};

} // namespace

void MainWindow::buildLogPanel()
{
    LogView = new QPlainTextEdit;
    StatusLine = new ClickText;
    ui->statusBar->addPermanentWidget(StatusLine, 0);
    LogView->setReadOnly(true);
    LogView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LogView->setFixedHeight(480);
    // The panel opens right above the status line, as wide as it.
    connect(StatusLine, &ClickText::clicked, this, [this] {
        LogView->setFixedWidth(StatusLine->width());
        showPopupWidget(LogView, StatusLine->mapToGlobal(QPoint(0, -LogView->height())), false);
    });
    resetLogLineStyle();
}

void MainWindow::resetLogLineStyle()
{
    StatusLine->setColors(QStringLiteral("222"), QStringLiteral("fff"));
}

void MainWindow::LogInfo(const QString& s, int info0_warning1_error2)
{
    const bool known = info0_warning1_error2 >= 0 && info0_warning1_error2 <= 2;
    if (known) {
        const LevelLook& look = kLevels[info0_warning1_error2];
        StatusLine->setColors(QLatin1String(look.background), QLatin1String(look.text));
    }
    StatusLine->setText(s);
    // The first timer to fire restores the resting look, also under a newer message.
    QTimer::singleShot(kRestMs, this, &MainWindow::resetLogLineStyle);
    LogView->appendPlainText((known ? QLatin1String(kLevels[info0_warning1_error2].prefix) : QLatin1String("")) + s);
}

void MainWindow::LogPopup(bool v)
{
    if (v) {
        Q_EMIT StatusLine->clicked();
        return;
    }
    QTimer::singleShot(kRestMs, this, [] {
        if (currentPopup)
            currentPopup->close();
    });
}
