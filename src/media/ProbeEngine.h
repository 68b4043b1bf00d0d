// The engine's probe (TAVProbe's implementation) on an analysed FFmpeg input. Internal to the
// engine, whose encoder and player read the analysed context.
#pragma once

#include "media/TAVProbe.h"

#include <memory>

struct AVFormatContext;
struct AVStream;

namespace quarn {

class ProbeEngine final : public TAVProbe {
public:
    ProbeEngine();
    ~ProbeEngine() override;

    bool LoadFile(const QString& fileName, const QString& forcedFormat = QString()) override;
    void Close() override;
    QString LastError() const override { return m_lastError; }
    QString ProbedFileName() const override;
    QString FormatShortName() const override;
    QString StreamsText() const override;
    int StreamCount() const override;
    int VideoStreamCount() const override;
    int AudioStreamCount() const override;
    int DefaultVideoStream() const override;
    int DefaultAudioStream() const override;
    bool IsVideoStream(int index) const override;
    bool IsAudioStream(int index) const override;
    TFileStreamInfo FileStreamInfo() const override;
    TVideoStreamInfo VideoStreamInfo(int index = -1) const override;
    TAudioStreamInfo AudioStreamInfo(int index = -1) const override;
    QList<TTrackInfo> Tracks(bool audio) const override;
    QStringList TrackMapping(const TOutputOptions& out, const TInputOptions& in) const override;
    QList<QImage> SampleFrames(int count, const std::atomic<bool>* stop = nullptr) const override;

    // The analysed context or null, for the encoder's set-up and the player.
    const AVFormatContext* context() const;

private:
    struct Opened; // the analysed file
    const AVStream* stream(int index) const;

    std::unique_ptr<Opened> m_file; // null when nothing is loaded
    QString m_fileName;
    QString m_lastError;
};

} // namespace quarn
