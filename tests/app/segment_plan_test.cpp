// SPDX-License-Identifier: GPL-3.0-or-later
// Segment ranges and records without a render: N segments cover every frame once, and a
// record read back is the record written.

#include <gtest/gtest.h>

#include "app/options/command_line.h"
#include "app/render/segment_plan.h"

namespace {

TEST(SegmentPlan, SegmentsCoverEveryFrameOnceWhateverTheirCount) {
    struct Case {
        long frames;
        int count;
    };
    // The cases include one frame per segment (7 in 7), a single segment, and 5184000 frames in
    // 97, where the sizes are 53443 or 53444.
    for (const Case c :
         {Case{601, 7}, Case{720, 4}, Case{7, 7}, Case{10, 3}, Case{1, 1}, Case{5184000, 97}}) {
        long next = 0;
        for (int index = 1; index <= c.count; ++index) {
            const FrameRange range = segmentFrames(c.frames, index, c.count);
            // Each segment begins where the previous one ended, so there is no gap and no overlap.
            EXPECT_EQ(range.first, next) << c.frames << " in " << c.count << ", segment " << index;
            const long size = range.end - range.first;
            // Segment sizes differ by at most one frame.
            EXPECT_TRUE(size == c.frames / c.count || size == c.frames / c.count + 1)
                << c.frames << " in " << c.count << ", segment " << index << ": " << size;
            next = range.end;
        }
        EXPECT_EQ(next, c.frames) << c.frames << " in " << c.count;
    }
}

TEST(SegmentPlan, ARecordReadBackIsTheRecordWritten) {
    CommandLine commandLine;
    commandLine.segmentIndex = 3;
    commandLine.segmentCount = 7;
    commandLine.width = 320;
    commandLine.height = 200;
    commandLine.start = 60.25;
    // 601 frames in 7 segments is 85 x 7 + 6, so sizes are 85 or 86; segment 3 covers frames 171
    // to 257, end excluded, 86 frames.
    const SegmentRecord written = describeSegment(commandLine, 601, 3615, "1281043:08ebb4f7");
    SegmentRecord read;
    ASSERT_TRUE(parseSegmentRecord(segmentRecordText(written), &read));
    EXPECT_EQ(read.index, 3);
    EXPECT_EQ(read.count, 7);
    EXPECT_EQ(read.frames.first, 171);
    EXPECT_EQ(read.frames.end, 257);
    EXPECT_EQ(read.whole, written.whole);
    EXPECT_EQ(wholeRenderValue(read, "size"), "320x200");
    EXPECT_EQ(wholeRenderValue(read, "start"), "60.25");
    EXPECT_EQ(wholeRenderValue(read, "music"), "1281043:08ebb4f7");

    // A valid tail shared by the rejected texts below, so each one fails on the part it changes.
    const std::string whole = " whole=9 fps=60/1 first=0 music=1:ab";
    // Rejected: empty text, no frame range, an index above the count, a reversed range, no segment
    // field, no first field, an fps without its denominator and a whole count that is not a
    // number.
    for (const std::string& text :
         {std::string(), std::string("segment=3/7"), "segment=8/7 frames=0-1" + whole,
          "segment=1/2 frames=5-1" + whole, "frames=0-1" + whole,
          std::string("segment=1/2 frames=0-4 whole=9 fps=60/1 music=1:ab"),
          std::string("segment=1/2 frames=0-4 whole=9 fps=60 first=0 music=1:ab"),
          std::string("segment=1/2 frames=0-4 whole=nine fps=60/1 first=0 music=1:ab")})
        EXPECT_FALSE(parseSegmentRecord(text, &read)) << text;
    // The same tail behind a valid head parses.
    EXPECT_TRUE(parseSegmentRecord("segment=1/2 frames=0-4" + whole, &read));
}

}  // namespace
