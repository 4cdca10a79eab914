// SPDX-License-Identifier: GPL-3.0-or-later
// Segment ranges in whole numbers, so that N segments cover a render's frames exactly once
// whatever N, and the record text segments carry.

#include "app/render/segment_plan.h"

#include <cstdio>
#include <sstream>

#include "app/options/command_line.h"

FrameRange segmentFrames(long wholeFrames, int index, int count) {
    // The frame count is widened to long long so that index times frames is computed in it. With
    // 1000 frames in 3 segments, this gives [0,333), [333,666) and [666,1000). Each end is the
    // next segment's first frame, so there are no gaps or overlaps.
    const long long frames = wholeFrames;
    return {static_cast<long>((index - 1) * frames / count),
            static_cast<long>(index * frames / count)};
}

SegmentRecord describeSegment(const CommandLine& commandLine, long wholeFrames, long firstFrame,
                              const std::string& fingerprint) {
    SegmentRecord record;
    record.index = commandLine.segmentIndex;
    record.count = commandLine.segmentCount;
    record.frames = segmentFrames(wholeFrames, record.index, record.count);
    char start[32];
    // %.17g writes enough digits to read back the same double, so equal starts give equal text.
    std::snprintf(start, sizeof start, "%.17g", commandLine.start);
    std::ostringstream whole;
    // The words always come in this order, so the same render always yields the same whole string;
    // joins compare these strings as they are.
    whole << "whole=" << wholeFrames << " fps=" << commandLine.fpsNumerator << "/"
          << commandLine.fpsDenominator << " size=" << commandLine.width << "x"
          << commandLine.height << " crf=" << commandLine.crf << " seed=" << commandLine.seed
          << " start=" << start << " first=" << firstFrame << " music=" << fingerprint;
    record.whole = whole.str();
    return record;
}

std::string segmentRecordText(const SegmentRecord& record) {
    return "segment=" + std::to_string(record.index) + "/" + std::to_string(record.count) +
           " frames=" + std::to_string(record.frames.first) + "-" +
           std::to_string(record.frames.end) + " " + record.whole;
}

namespace {

bool isCount(const std::string& text) {
    // Digits only, with no sign, and at most 18 of them, so the value cannot overflow a 64-bit
    // integer.
    return !text.empty() && text.size() < 19 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// The words a join computes with must be there and be numbers.
bool wholeRenderIsComplete(const SegmentRecord& record) {
    int numerator = 0, denominator = 0, used = 0;
    const std::string fps = wholeRenderValue(record, "fps");
    // %n must land at the end of the text, so the fps word must be exactly "N/D". For example,
    // "30/1x" is refused, and so is a zero part.
    return isCount(wholeRenderValue(record, "whole")) &&
           isCount(wholeRenderValue(record, "first")) &&
           std::sscanf(fps.c_str(), "%d/%d%n", &numerator, &denominator, &used) == 2 &&
           used == static_cast<int>(fps.size()) && numerator > 0 && denominator > 0 &&
           !wholeRenderValue(record, "music").empty();
}

}  // namespace

bool parseSegmentRecord(const std::string& text, SegmentRecord* record) {
    int wholeAt = 0;
    // The space before %n skips any whitespace, and %n then stores where the whole-render words
    // begin.
    if (std::sscanf(text.c_str(), "segment=%d/%d frames=%ld-%ld %n", &record->index, &record->count,
                    &record->frames.first, &record->frames.end, &wholeAt) != 4 ||
        wholeAt == 0)
        return false;
    record->whole = text.substr(wholeAt);
    // The index must run from 1 up to the count, and the range must not run backwards.
    return record->index >= 1 && record->index <= record->count &&
           record->frames.first <= record->frames.end && wholeRenderIsComplete(*record);
}

std::string wholeRenderValue(const SegmentRecord& record, const std::string& key) {
    std::istringstream words(record.whole);
    for (std::string word; words >> word;) {
        // This matches "key=" as a prefix, so "fps" does not match another word that merely begins
        // with it. The first matching word wins.
        if (word.compare(0, key.size() + 1, key + "=") == 0) return word.substr(key.size() + 1);
    }
    return "";
}
