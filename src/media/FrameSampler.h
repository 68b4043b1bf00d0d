// Frames spread over a file, for measuring its picture (the black bars of automatic crop): the
// default picture stream decoded at the middle of each of `count` equal parts of the file, as a
// viewer sees it (turned upright, tone-mapped), in 8-bit grey of full range. Opens the file
// afresh; any thread, each call with its own demuxer and decoder.
#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <atomic>

namespace quarn {

// Fewer frames than asked when parts cannot be decoded or `stop` (when given) is set; none
// when the file cannot be opened or has no picture stream.
QList<QImage> sampleGreyFrames(const QString& fileName, int count,
                               const std::atomic<bool>* stop = nullptr);

} // namespace quarn
