/*
 * Round-trips raw values through an output and an input stream and pins down how both of them
 * fail. What is written must be read back in the same order and with the same types, because the
 * file holds bare bytes without tags. A failed read or seek leaves the input stream bad from then
 * on, and a stream that did not open yields zeros on reading and false on writing.
 */
#include "io/FileStream.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FileStreamTest, WriteThenReadRawValues)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("a.bin").toStdString();
    {
        tam::OFile out(path);
        ASSERT_TRUE(out.good());
        EXPECT_TRUE(out.write(uint32_t(0xFFFFAAAA)));
        EXPECT_TRUE(out.write(-2.5));
        EXPECT_TRUE(out.writeBytes("xyz", 3));
        // 4 bytes of uint32_t, 8 of double and 3 of text make 15, so nothing is padded or prefixed
        // with a length.
        EXPECT_EQ(out.position(), 15u);
        EXPECT_TRUE(out.close());
    }
    tam::IFile in(path);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(in.size(), 15u);
    EXPECT_EQ(in.get<uint32_t>(), 0xFFFFAAAAu);
    EXPECT_EQ(in.get<double>(), -2.5);
    char text[3];
    EXPECT_TRUE(in.readBytes(text, 3));
    EXPECT_EQ(std::string(text, 3), "xyz");
    EXPECT_TRUE(in.eof());
}

TEST(FileStreamTest, ReadsPastTheEndFailAndStayFailed)
{
    const unsigned char bytes[] = {1, 0, 0, 0, 2, 0};
    tam::IFile in(bytes, sizeof bytes);
    EXPECT_EQ(in.get<int32_t>(), 1);
    int32_t v = 99;
    EXPECT_FALSE(in.read(v)) << "only two bytes are left";
    // The 99 shows that a failed read overwrites its target with zero instead of leaving the old
    // value.
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(in.good());
    EXPECT_FALSE(in.seek(0)) << "a failed stream stays failed";

    tam::IFile short_(bytes, sizeof bytes);
    // Offset 7 lies beyond the six bytes.
    EXPECT_FALSE(short_.seek(7));
    EXPECT_FALSE(short_.good());
}

TEST(FileStreamTest, MissingFilesAndUnwritablePaths)
{
    tam::IFile in("/nonexistent-folder/none.tmv");
    EXPECT_FALSE(in.isOpen());
    EXPECT_FALSE(in.good());
    EXPECT_EQ(in.get<int>(), 0);
    tam::OFile out("/nonexistent-folder/none.tmv");
    EXPECT_FALSE(out.good());
    EXPECT_FALSE(out.write(1));
    EXPECT_FALSE(out.close());
}

TEST(FileStreamTest, OnlyRegularFilesOpenForReading)
{
    QTemporaryDir dir;
    // These paths exist, and the devices can be opened by the system, so a plain success of the
    // system's open is not enough.
    for (const std::string& path : {dir.path().toStdString(), std::string("/dev/null"), std::string("/dev/zero")}) {
        tam::IFile in;
        EXPECT_FALSE(in.open(path)) << path;
        EXPECT_FALSE(in.isOpen()) << path;
        EXPECT_EQ(in.get<int>(), 0) << path;
    }
}

} // namespace
