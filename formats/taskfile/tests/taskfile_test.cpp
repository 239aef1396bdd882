// The task file: each header field met in order, the two places of the image, the trailer, and
// the header the linker writes.
#include "taskfile/taskfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using taskfile::Field;
using taskfile::ImageAt;

// A file as the linker writes it: header, a 3-word image, a full trailer.
std::string Linked() {
    return taskfile::Header("1.00", 6, "QX48C10") + std::string("\x01\x02\x03\x04\x05\x06", 6) +
           taskfile::Trailer("mnemox");
}

TEST(TaskFile, ReadsEveryFieldOfALinkedFile) {
    const std::string file = Linked();
    ASSERT_EQ(file.size(), 32u + 6 + 16);
    for (ImageAt at : {ImageAt::Header, ImageAt::Offset}) {
        taskfile::Task t;
        ASSERT_EQ(taskfile::Parse(file, &t, at), Field::None);
        EXPECT_EQ(t.version, "1.00");
        EXPECT_EQ(t.offset, 32u);
        EXPECT_EQ(t.size, 6u);
        EXPECT_EQ(t.chip, "QX48C10");
        EXPECT_EQ(t.image, std::string_view("\x01\x02\x03\x04\x05\x06", 6));
        EXPECT_TRUE(t.hasTrailer);
        EXPECT_EQ(t.trailer, std::string_view(file).substr(38));
        EXPECT_EQ(taskfile::Words(t.image), (std::vector<uint16_t>{0x0201, 0x0403, 0x0605}));
    }
}

TEST(TaskFile, AFileCutAnywhereStopsAtTheFieldItEndsIn) {
    const std::string file = Linked();
    struct Case {
        size_t length;
        Field stop;
    };
    const Case cases[] = {{0, Field::Mark},    {1, Field::Mark},   {2, Field::Version}, {7, Field::Version},
                          {8, Field::Offset},  {11, Field::Offset}, {12, Field::Size},   {15, Field::Size},
                          {16, Field::Chip},   {31, Field::Chip},  {32, Field::Image},  {37, Field::Image},
                          {38, Field::None},   {39, Field::None}};
    for (const Case& c : cases) {
        taskfile::Task t;
        EXPECT_EQ(taskfile::Parse(std::string_view(file).substr(0, c.length), &t), c.stop) << c.length;
    }
    // The fields before the stop are kept: the size is known when the image is cut short.
    taskfile::Task t;
    ASSERT_EQ(taskfile::Parse(std::string_view(file).substr(0, 36), &t), Field::Image);
    EXPECT_EQ(t.size, 6u);
    EXPECT_EQ(t.chip, "QX48C10");
}

TEST(TaskFile, TheMarkTheTrailerAndTheImagesPlace) {
    std::string file = Linked();
    taskfile::Task t;
    file[1] = 'X';
    EXPECT_EQ(taskfile::Parse(file, &t), Field::Mark);

    // No trailer at all, and a short one.
    file = Linked().substr(0, 38);
    ASSERT_EQ(taskfile::Parse(file, &t), Field::None);
    EXPECT_FALSE(t.hasTrailer);
    ASSERT_EQ(taskfile::Parse(file + "ab", &t), Field::None);
    EXPECT_TRUE(t.hasTrailer);
    EXPECT_EQ(t.trailer, "ab");

    // An offset field other than 32: the loaders read after the header, the simulator at the offset,
    // which must lie past the header and leave the image inside the file.
    file = Linked();
    file[8] = 34;
    ASSERT_EQ(taskfile::Parse(file, &t, ImageAt::Header), Field::None);
    EXPECT_EQ(t.image.substr(0, 1), "\x01");
    ASSERT_EQ(taskfile::Parse(file, &t, ImageAt::Offset), Field::None);
    EXPECT_EQ(t.image.substr(0, 1), "\x03");
    for (uint8_t offset : {0, 31}) {
        file[8] = static_cast<char>(offset);
        EXPECT_EQ(taskfile::Parse(file, &t, ImageAt::Offset), Field::Image) << int(offset);
    }
    file[8] = 50;  // 50 + 6 > 54 bytes
    EXPECT_EQ(taskfile::Parse(file, &t, ImageAt::Offset), Field::Image);
    // A size near the top of the range does not wrap around.
    file = Linked();
    file[12] = file[13] = file[14] = file[15] = '\xFF';
    EXPECT_EQ(taskfile::Parse(file, &t), Field::Image);
    EXPECT_EQ(t.size, 0xFFFFFFFFu);
}

TEST(TaskFile, TheHeaderCutsItsTextsToTheirFields) {
    const std::string h = taskfile::Header("1.00.0001", 0x12345678, "QX48C10-LONG-NAME-X");
    ASSERT_EQ(h.size(), taskfile::kHeaderSize);
    EXPECT_EQ(h.substr(0, 8), "QL1.00.0");
    EXPECT_EQ(h.substr(8, 8), std::string("\x20\0\0\0\x78\x56\x34\x12", 8));
    EXPECT_EQ(h.substr(16), "QX48C10-LONG-NAM");
    // Shorter texts are NUL-padded.
    EXPECT_EQ(taskfile::Header("1", 0, "QX").substr(2, 6), std::string("1\0\0\0\0\0", 6));
    EXPECT_EQ(taskfile::Trailer("mnemox"), std::string("mnemox\0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(taskfile::Trailer("a translator name of 28 b"), "a translator nam");
}

} // namespace
