#pragma once
// The texture chooser: a page that lists every texture of a cache by running
// number, file name and cache key, loads further images into the cache, and
// answers the one who asked through the hub's SendStrings: (file name, key)
// of the chosen row, or an empty list. One page serves one choice.
#include <QString>
#include <QWidget>

class QTableWidget;

template <class Manager>
class AssetList : public QWidget {
public:
    explicit AssetList(Manager* manager);

    Manager* manager = nullptr;
    QTableWidget* table = nullptr;

    // Answers once and closes the dialog that holds the page.
    void sendSelection(bool cancel);
    // Asks for an image, loads it into the cache and lists it.
    void openTexture();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void appendRow(int number, const QString& key);
};
