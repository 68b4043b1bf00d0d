// The one exception type of the media layer. The application's error report recognises it and
// shows it with a warning icon (encoder errors are warnings to the user, not program faults).
// It carries the kind of the failure, which the thrower tells from the error code it met.
#pragma once

#include "media/MediaEvents.h"

#include <QString>
#include <stdexcept>
#include <string>

namespace quarn {

class FFmpegException : public std::runtime_error {
public:
    explicit FFmpegException(const std::string& message, TErrorKind kind = TErrorKind::Other)
        : std::runtime_error(message), m_kind(kind) {}
    explicit FFmpegException(const QString& message, TErrorKind kind = TErrorKind::Other)
        : std::runtime_error(message.toUtf8().toStdString()), m_kind(kind) {}
    explicit FFmpegException(const char* message, TErrorKind kind = TErrorKind::Other)
        : std::runtime_error(message), m_kind(kind) {}

    QString text() const { return QString::fromUtf8(what()); }
    TErrorKind kind() const { return m_kind; }

private:
    TErrorKind m_kind;
};

} // namespace quarn
