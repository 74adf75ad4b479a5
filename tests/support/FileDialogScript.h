#pragma once
// Answers the program's file dialogs while it lives, in order, with the
// answers queued by the test, and records every request. A dialog the test
// queued no answer for fails the test and is cancelled; answers left unused
// when the script goes fail it too (the road never asked).
//
//     FileDialogScript dialogs;
//     dialogs.answer(h.path("scene.tmv"));   // the next dialog chooses this
//     dialogs.cancel();                      // the one after is cancelled
//     ... drive the window ...
//     EXPECT_EQ(dialogs.requests().at(0).caption, "Save");
#include "Widgets/FileChooser.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace tam::test {

class FileDialogScript {
public:
    FileDialogScript() : previous_(setFileChooser([this](const FileRequest& request) { return respond(request); })) { }
    ~FileDialogScript()
    {
        setFileChooser(previous_);
        if (!answers_.empty())
            ADD_FAILURE() << "FileDialogScript: " << answers_.size() << " queued answer(s) were never asked for";
    }
    FileDialogScript(const FileDialogScript&) = delete;
    FileDialogScript& operator=(const FileDialogScript&) = delete;

    void answer(const QString& path) { answers_.push_back(QStringList{path}); }
    void answer(const QStringList& paths) { answers_.push_back(paths); }
    void cancel() { answers_.push_back(QStringList()); }

    const std::vector<FileRequest>& requests() const { return requests_; }

private:
    QStringList respond(const FileRequest& request)
    {
        requests_.push_back(request);
        if (answers_.empty()) {
            ADD_FAILURE() << "FileDialogScript: a file dialog \"" << request.caption.toStdString()
                          << "\" opened with no answer queued";
            return {};
        }
        QStringList paths = answers_.front();
        answers_.pop_front();
        return paths;
    }

    FileChooser previous_;
    std::deque<QStringList> answers_;
    std::vector<FileRequest> requests_;
};

} // namespace tam::test
