// The seam of the file dialogs: a replaced chooser answers every kind of
// request, and the test script answers in order and reports what went unasked.
#include "FileDialogScript.h"
#include "Widgets/FileChooser.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using tam::chooseFile;
using tam::chooseFiles;
using tam::FileChooser;
using tam::FileDialogKind;
using tam::FileRequest;
using tam::setFileChooser;
using tam::test::FileDialogScript;

FileRequest request(FileDialogKind kind, const QString& caption)
{
    FileRequest r;
    r.kind = kind;
    r.caption = caption;
    r.folder = QStringLiteral("/scenes");
    r.filter = QStringLiteral("All (*.tmv *.obj);;Scenes (*.tmv)");
    return r;
}

TEST(FileChooserTest, AReplacedChooserAnswersEveryKindAndIsGivenBack)
{
    std::vector<FileRequest> seen;
    // Installing a chooser returns the one it replaces, which is needed to restore it. The lambda
    // holds seen by reference, so it must be taken out again before seen goes away.
    const FileChooser dialogs = setFileChooser([&](const FileRequest& r) {
        seen.push_back(r);
        return r.kind == FileDialogKind::OpenMany ? QStringList{"/a.obj", "/b.obj"} : QStringList{"/x.tmv"};
    });
    EXPECT_FALSE(dialogs) << "the dialogs themselves answer by default";

    EXPECT_EQ(chooseFile(request(FileDialogKind::Save, "Save")), "/x.tmv");
    EXPECT_EQ(chooseFiles(request(FileDialogKind::OpenMany, "Open")), (QStringList{"/a.obj", "/b.obj"}));
    // The chooser answers this kind with two names; chooseFile keeps only the first.
    EXPECT_EQ(chooseFile(request(FileDialogKind::OpenMany, "Open")), "/a.obj") << "the first of many";
    EXPECT_EQ(chooseFile(request(FileDialogKind::Folder, "")), "/x.tmv");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].kind, FileDialogKind::Save);
    EXPECT_EQ(seen[0].caption, "Save");
    EXPECT_EQ(seen[0].folder, "/scenes");
    EXPECT_EQ(seen[0].filter, "All (*.tmv *.obj);;Scenes (*.tmv)");
    // request() leaves the parent unset, and the chooser gets it that way.
    EXPECT_EQ(seen[0].parent, nullptr);
    EXPECT_EQ(seen[3].kind, FileDialogKind::Folder);

    // Puts the earlier chooser back and hands out the lambda, which is why the result is not
    // empty.
    const FileChooser mine = setFileChooser(dialogs);
    EXPECT_TRUE(mine);
}

TEST(FileChooserTest, AScriptAnswersInOrderAndReportsWhatWentUnasked)
{
    {
        FileDialogScript script;
        script.answer("/scene.tmv");
        // A cancel takes a place in the queue like an answer, and reaches the caller as an empty
        // name.
        script.cancel();
        script.answer(QStringList{"/1.obj", "/2.obj"});
        EXPECT_EQ(chooseFile(request(FileDialogKind::Open, "Open Tamvoral Scene")), "/scene.tmv");
        EXPECT_EQ(chooseFile(request(FileDialogKind::Save, "Save")), QString()) << "cancelled";
        EXPECT_EQ(chooseFiles(request(FileDialogKind::OpenMany, "Open")), (QStringList{"/1.obj", "/2.obj"}));
        // The three queued entries are used up, so this fourth request gets an empty name and one
        // test failure. The inner comparison has to hold, because the macro accepts exactly one
        // failure.
        EXPECT_NONFATAL_FAILURE(EXPECT_EQ(chooseFile(request(FileDialogKind::Open, "Open Instant Meshes")), QString()),
                                "\"Open Instant Meshes\" opened with no answer queued");
        // Four, not three: the request without an answer is recorded as well.
        ASSERT_EQ(script.requests().size(), 4u);
        EXPECT_EQ(script.requests()[0].caption, "Open Tamvoral Scene");
        EXPECT_EQ(script.requests()[1].kind, FileDialogKind::Save);
    }
    // Runs after the script's scope has closed; an empty result means its destructor had already
    // restored the default.
    EXPECT_FALSE(setFileChooser({})) << "the script gave the dialogs back";

    // The inner braces end the script's life inside the macro, so the failure its destructor
    // reports is caught here.
    EXPECT_NONFATAL_FAILURE(
        {
            FileDialogScript unused;
            unused.answer("/never.tmv");
        },
        "1 queued answer(s) were never asked for");
}

} // namespace
