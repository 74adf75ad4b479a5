/*
 * Shows a texture cache as a sortable table and sends the chosen row's file name and key through
 * the hub. The constructor fills the table from the cache; opening a file loads it through the
 * manager and appends a row, with sorting switched off during either kind of filling. OK and the
 * keys end in sendSelection, which emits the answer first and then closes the parent widget. The
 * template has no Q_OBJECT, which Qt does not support in templates, so its buttons are connected
 * to lambdas.
 */
#include "Widgets/AssetList.h"

#include "OpenGL/TextureManager.h"
#include "Scene/Communicate.h"
#include "Widgets/FileChooser.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 16;

// Reads the key as a path; a key without a slash comes back whole.
QString fileNameOf(const QString& key)
{
    return QFileInfo(key).fileName();
}

} // namespace

template <class Manager>
AssetList<Manager>::AssetList(Manager* manager_) : manager(manager_)
{
    setMinimumSize(700, 700);
    table = new QTableWidget(int(manager->cache.size()), 3);
    table->setStyleSheet(QStringLiteral("QWidget { background-color: #333; color: #fff; }QHeaderView::section "
                                        "{background-color: #222;padding: 4px;border: 1px solid #ccc;color: #ccc;}"));
    // With sorting on, setting an item in the sort column can move its row at once, and the next
    // setItem with the same index would then fill a different row.
    table->setSortingEnabled(false);
    // Without focus the table takes no key presses, so they can reach keyPressEvent of the page.
    table->setFocusPolicy(Qt::NoFocus);
    table->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("File"), QStringLiteral("Path")});
    table->verticalHeader()->hide();
    // The header keeps every row at least as high as its minimum, which the
    // style derives from the font: without this the rows come out taller.
    table->verticalHeader()->setMinimumSectionSize(kRowHeight);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);

    int i = 0;
    for (const auto& entry : manager->cache) {
        const QString key = QString::fromStdString(entry.first);
        table->setItem(i, 0, new QTableWidgetItem(QString::number(i)));
        table->setItem(i, 1, new QTableWidgetItem(fileNameOf(key)));
        table->setItem(i, 2, new QTableWidgetItem(key));
        table->setRowHeight(i, kRowHeight);
        ++i;
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    // The running numbers are texts: they sort as texts.
    table->setSortingEnabled(true);
    // With 12 rows the order from the top is 9 down to 2, then 11, 10, 1, 0.
    table->sortByColumn(0, Qt::DescendingOrder);

    auto* ok = new QPushButton(QStringLiteral("OK"));
    // Reacts to the press, not the release. Passing this as context drops the connection when the
    // page is destroyed.
    QObject::connect(ok, &QPushButton::pressed, this, [this] { sendSelection(false); });
    auto* open = new QToolButton;
    open->setIcon(QIcon(QStringLiteral(":/Icons/ico_open.png")));
    open->setIconSize(QSize(24, 24));
    open->setToolTip(QStringLiteral("Open"));
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    QObject::connect(open, &QToolButton::pressed, this, [this] { openTexture(); });

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(ok);
    buttons->addWidget(open);
    layout->addLayout(buttons);
    layout->addWidget(table);
}

// Sorting is off until all three cells are set, for the same reason as in the constructor.
// Switching it on again sorts the new row into place by the column the header currently shows, so
// it need not stay last.
template <class Manager>
void AssetList<Manager>::appendRow(int number, const QString& key)
{
    table->setSortingEnabled(false);
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(QString::number(number)));
    table->setItem(row, 1, new QTableWidgetItem(fileNameOf(key)));
    table->setItem(row, 2, new QTableWidgetItem(key));
    table->setRowHeight(row, kRowHeight);
    table->setSortingEnabled(true);
}

template <class Manager>
void AssetList<Manager>::openTexture()
{
    tam::FileRequest request;
    request.kind = tam::FileDialogKind::Open;
    request.parent = this;
    request.caption = QStringLiteral("Open Texture");
    request.filter = QStringLiteral("All (*.png *.jpg *.gif);;Images (*.png *.jpg *.gif)");
    const QString file = tam::chooseFile(request);
    // An empty name means that no file was chosen; cache and table stay as they are.
    if (file.isEmpty())
        return;
    // The cache keeps what it loaded; a file that fails is listed all the same.
    manager->load(file.toStdString(), GL_CLAMP_TO_EDGE, GL_LINEAR);
    // The rows so far are numbered from 0, so the row count is the next free number.
    appendRow(table->rowCount(), file);
}

template <class Manager>
void AssetList<Manager>::sendSelection(bool cancel)
{
    // Rows are selected whole and one at a time, so all selected items share a row and the first
    // one is enough to find it. The texts are read from the table and not from the cache, whose
    // order differs once the table is sorted.
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    QStringList answer;
    if (!cancel && !selected.isEmpty()) {
        const int row = selected.front()->row();
        answer << table->item(row, 1)->text() << table->item(row, 2)->text();
    }
    // Sent in every case: cancelling, or having no row selected, sends an empty list, so the asker
    // is not left waiting. It goes out before the close, which may destroy the page along with its
    // dialog.
    Q_EMIT Communicate::instance().SendStrings(answer);
    if (QWidget* dialog = parentWidget())
        dialog->close();
}

template <class Manager>
void AssetList<Manager>::keyPressEvent(QKeyEvent* event)
{
    // Escape is handled here and not passed on: a QDialog around the page would close on it by
    // itself, without an answer being sent.
    if (event->key() == Qt::Key_Escape)
        sendSelection(true);
    else if (event->key() == Qt::Key_Enter)
        sendSelection(false);
    else
        QWidget::keyPressEvent(event);
}

// The member bodies are only in this file, so another manager type needs its own line here or its
// users will not link. The type must offer a cache of string-keyed entries and a matching load.
template class AssetList<tam::TextureManager>;
