// SPDX-License-Identifier: GPL-3.0-or-later
// A render cut into segments: which frames each renders, and the record each segment file
// carries so that a join can tell which segments make one whole render. No GL, no files.
#pragma once

#include <string>

struct CommandLine;

constexpr int kMaxSegments = 100000;                        // --segment K/N's N at most
constexpr const char* kSegmentTagKey = "tavorine_segment";  // the record's tag in the file

// Frames [first, end) of the whole render, counted from its first frame.
struct FrameRange {
    long first = 0;
    long end = 0;
};

// Segment `index` of `count` (from 1) of a render of `wholeFrames` frames:
// [floor((index - 1) x wholeFrames / count), floor(index x wholeFrames / count)).
FrameRange segmentFrames(long wholeFrames, int index, int count);

// What a segment file says about itself.
struct SegmentRecord {
    int index = 0;  // K, from 1
    int count = 0;  // N
    FrameRange frames;
    // The whole render it is part of, as "key=value" words: frames, fps, size, crf, seed,
    // start, first frame instant and the music file's fingerprint. Equal texts, same render.
    std::string whole;
};

// The record of the segment the command line renders, of a whole render of `wholeFrames`
// frames whose first frame is `firstFrame` (from demo time 0), from music `fingerprint`.
SegmentRecord describeSegment(const CommandLine& commandLine, long wholeFrames, long firstFrame,
                              const std::string& fingerprint);
std::string segmentRecordText(const SegmentRecord& record);
// False when the text is not a segment record.
bool parseSegmentRecord(const std::string& text, SegmentRecord* record);
// The value of one word of a record's `whole` ("size" gives "320x200"); empty when absent.
std::string wholeRenderValue(const SegmentRecord& record, const std::string& key);
